// "@listfile" name lists: one name per line, CR LF or LF ends, blank lines skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits list-file text into names (blanks around a name are dropped; a DOS name has none).
std::vector<std::string> ParseListText(std::string_view text);

// Reads the list at a host path and appends its names. Returns 0 or a DOS error number
// (2 file not found, 5 access denied, 30 read fault).
int ReadListFile(const std::string& hostPath, std::vector<std::string>& names);
