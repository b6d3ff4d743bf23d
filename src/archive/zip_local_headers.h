// Reading a ZIP archive's member directory into the MemberTable by walking its local headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// -1 when the file is not a ZIP archive (or cannot be read), otherwise the members read, 0 to
// L - 1: a header counts only when the walk goes on past it. Sets the ZIP flag unless 0.
std::int16_t ReadZipDirectory(const std::string& path);

// The host names of every file member (folders left out) from the central directory, past any
// member limit and without touching the MemberTable; false when the file is not a ZIP archive
// or cannot be read. A damaged directory gives the names before the damage.
bool ReadZipFileNames(const std::string& path, std::vector<std::string>& names);
