// The PKPAK/PKUNPAK system: archives in ARC format made with PKPAK, unpacked with PKUNPAK;
// PKPAK also shows the archives' comments and erases members.
#pragma once

struct ArchiverProfile;
extern const ArchiverProfile PkpakProfile;
