// The PKZIP/PKUNZIP system: PKZIP puts the tagged files of the left window into a ZIP archive
// and deletes members; PKUNZIP unpacks the tagged ZIP archives or the members tagged in the
// viewer. The PKZIP menu also sets the compression factors and the comment switch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ArchiverProfile;
extern const ArchiverProfile PkzipProfile;

// Said once before PKZIP writes an archive while "Use Password" is on; one line of the screen.
constexpr const char* UnencryptedZipNote =
    "\"Use Password\" is on, but PKZIP takes none: ZIP archives are not encrypted.";

// The compression-factor and comment switches as they follow the operation switch.
std::string ZipOptionsText();
// The " PKZIP Options " menu's item-text function.
std::string ZipItemText(std::string_view text, std::int32_t key);
