// Member names from an archive are outside input: before a member is written to disk its name
// must be shown to stay inside the target folder.
#pragma once

#include <string>
#include <string_view>

enum class MemberNameCheck {
  Ok,
  Empty,        // nothing left to name a file
  Absolute,     // begins with "/" or "\"
  DriveLetter,  // "C:..." names another drive
  ParentRef,    // a ".." component climbs out of the target
  Separator,    // a folder part where only a plain name may be written
};

// allowFolders: the archive format carries folders (ZIP); ARC and PAK members are flat.
MemberNameCheck CheckMemberName(std::string_view name, bool allowFolders);

// The part after the last "/" or "\": the name a flat extraction would write.
std::string FlattenMemberName(std::string_view name);

// A short reason for a refusal, for the program's message ("" for Ok).
const char* MemberNameProblemText(MemberNameCheck check);
