// The ARC-format systems: ARC, one program for adding and extracting, and ARCA/ARCE, which add
// and extract with two and take their switches at the end of every call.
#pragma once

struct ArchiverProfile;
extern const ArchiverProfile ArcProfile;
extern const ArchiverProfile ArcaProfile;
