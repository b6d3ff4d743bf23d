// File arguments of the adding programs: a DOS file pattern ("*.TXT", "C:\WORK\A?.C",
// "NOTES.TXT") expanded to the plain files it names, in the order the folder lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DosFileMatch {
  std::string DosPath;  // the pattern's folder part and the 8.3 name
  std::string HostPath;
  std::string Name;  // 8.3 name as DOS shows it
  uint8_t Attr = 0;
  uint32_t DateTime = 0;  // packed: date high, time low
  uint32_t Size = 0;
};

// Appends the matches. Folders and system files are not included, nor hidden files that a
// pattern matches, as DOS's find without attribute bits leaves them out; a name without
// wildcards also finds a hidden file of that name. Returns 0, 2 (no file matched), 3 or 15.
int ExpandFileSpec(const std::string& dosSpec, std::vector<DosFileMatch>& matches);

// The folder part of a DOS path with its drive and final backslash ("C:\WORK\", "A:", "").
std::string DosFolderPart(const std::string& dosPath);
// The name after the folder part.
std::string DosNamePart(const std::string& dosPath);
