// The driver of our extractor for the archives of other formats (tar and its compressions, 7z,
// rar, cab, iso, cpio, ar, single compressed files): extract, extract replacing files, extract
// newer members only, and test, whatever archive system is active, since no other system
// reads these archives. It works on the members tagged in the viewer of such an archive, or
// else on the tagged archives of the left window; takes the left window's entry count.
#pragma once

#include <cstdint>

void OtherExtract(std::uint16_t entryCount);
