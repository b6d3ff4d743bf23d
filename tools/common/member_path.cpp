/*
 * Judges member names before they become paths, treating both slashes as separators whatever the
 * host. CheckMemberName returns the first problem found, MemberNameProblemText words it, and
 * FlattenMemberName reduces a name to its last part.
 */
#include "common/member_path.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

MemberNameCheck CheckMemberName(std::string_view name, bool allowFolders) {
  if (name.empty()) return MemberNameCheck::Empty;
  if (IsSeparator(name[0])) return MemberNameCheck::Absolute;
  // DOS resolves "X:NAME" against drive X's current folder: never the target.
  if (name.find(':') != std::string_view::npos) return MemberNameCheck::DriveLetter;
  bool hasSeparator = false;
  size_t start = 0;
  // Walks the parts between separators. "A\..\B" gives "A", ".." and "B" and is refused even when
  // folders are allowed, while "A..B" passes, since only a whole part counts.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return MemberNameCheck::ParentRef;
    if (end < name.size()) hasSeparator = true;
    start = end + 1;
  }
  // Tested after the loop, so a name with ".." is reported as ParentRef rather than Separator.
  if (hasSeparator && !allowFolders) return MemberNameCheck::Separator;
  // "A/" or "." name a folder, not a file.
  if (IsSeparator(name.back()) || name == ".") return MemberNameCheck::Empty;
  return MemberNameCheck::Ok;
}

// "A/B\C.TXT" becomes "C.TXT"; a name ending in a separator becomes empty.
std::string FlattenMemberName(std::string_view name) {
  size_t cut = name.find_last_of("/\\");
  if (cut == std::string_view::npos) return std::string(name);
  return std::string(name.substr(cut + 1));
}

const char* MemberNameProblemText(MemberNameCheck check) {
  switch (check) {
    case MemberNameCheck::Ok: return "";
    case MemberNameCheck::Empty: return "empty member name";
    case MemberNameCheck::Absolute: return "absolute path in member name";
    case MemberNameCheck::DriveLetter: return "drive letter in member name";
    case MemberNameCheck::ParentRef: return "\"..\" in member name";
    case MemberNameCheck::Separator: return "folder in member name";
  }
  return "bad member name";
}
