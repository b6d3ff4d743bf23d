// Find first / find next, with DOS's attribute filter and 8.3 wildcard matching.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct DosFindState;  // private: the folder snapshot and the position in it

// The search record (the DTA as the caller sees it).
struct DosSearchRec {
  uint8_t Attr = 0;       // attribute byte as found
  uint16_t Time = 0;      // packed time of last write
  uint16_t Date = 0;      // packed date of last write
  uint32_t Size = 0;      // saturates at FFFFFFFFh
  uint64_t HostSize = 0;  // the host's size, which Size holds only below 4 GiB
  char Name[13] = {};     // 8.3 name as DOS returns it, zero-terminated ("README.TXT", "README")
  std::string HostPath;   // the host path of the entry found, for callers on the host side
  std::shared_ptr<DosFindState> State;
};

// attr: hidden 02h, system 04h, directory 10h are included only when asked; normal files
// always; the volume label 08h only when asked (there is none). "." and ".." are listed in
// subfolders (directory bit asked), not in roots. Results: 0; 2 no match; 3 path not found;
// 15 invalid drive (or a critical-error result); DosFindNext: 0 or 18 when no more files.
uint16_t DosFindFirst(const std::string& spec, uint8_t attr, DosSearchRec& rec);
uint16_t DosFindNext(DosSearchRec& rec);

// DOS 8.3 matching of a name ("README.TXT") against a pattern ("*.TXT", "READ?E.", "*"):
// name and extension are matched separately, "*" fills the rest of its part with "?",
// "?" also matches the blank end of a part. Case-insensitive.
bool DosNameMatches(const std::string& pattern, const std::string& name);
