// The PKZIP/PKUNZIP driver: ZipAdd puts the tagged files of the left window into a ZIP archive,
// ZipExtract unpacks the tagged ZIP archives or the members tagged in the viewer, or deletes
// those members. Both take the left window's entry count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void ZipAdd(std::uint16_t entryCount);
// Said once before PKZIP writes an archive while "Use Password" is on; one line of the screen.
constexpr const char* UnencryptedZipNote =
    "\"Use Password\" is on, but PKZIP takes none: ZIP archives are not encrypted.";
void ZipExtract(std::uint16_t entryCount);

// The compression-factor and comment switches as they follow the operation switch.
std::string ZipOptionsText();
// The " PKZIP Options " menu's item-text function.
std::string ZipItemText(std::string_view text, std::int32_t key);
