// Reading an ARC or PAK archive's member directory (one header format) into the MemberTable.
#pragma once

#include <cstdint>
#include <string>

// -1 when the file is not an ARC or PAK archive (or cannot be read), otherwise the members
// read, 0 to L. Clears the ZIP flag first.
std::int16_t ReadArcDirectory(const std::string& path);
