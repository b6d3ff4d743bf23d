// The PKPAK/PKUNPAK driver: archives in ARC format made with PKPAK, unpacked with PKUNPAK;
// PKPAK also shows the archives' comments and erases members. Each takes the left window's
// entry count.
#pragma once

#include <cstdint>

void PkpakAdd(std::uint16_t entryCount);
void PkpakExtract(std::uint16_t entryCount);
