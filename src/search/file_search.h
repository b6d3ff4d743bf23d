// The drive-wide file search: a file name looked for in every directory of a drive, or of each
// drive of the drive list, among the plain files or among the members of the archives that
// the active archive system handles. Both searches report their progress in the rows of the
// " File Search " dialog, which is the top window while they run.
#pragma once

#include <string>
#include <string_view>

// A typed search name taken apart. "X:" before the name searches drive X, "*:" every drive of
// Settings.DriveList in its order; without a prefix the given default drive.
struct SearchTarget {
  std::string Drives;  // upper-case letters in search order (an empty list searches none)
  std::string Name;    // the name without its prefix
  bool Prefixed = false;
  bool Wildcard = false;  // "*" or "?" in the name
};
SearchTarget ParseSearchName(std::string_view typed, char defaultDrive);

// The archive files the active system handles: "*.ZIP", "*.PAK", "*.ARC"; empty when no
// system is chosen. The kind word of the dialog's question: "ZIP", "PAK" or "ARC".
std::string ArchiveSearchMask();
std::string ArchiveKindWord();

// The plain-file search from the left window. Stopped at a hit, the window shows the hit's
// directory with the cursor on the hit (plain name, sorted by name) or the directory under
// the name as mask (wildcard, cursor on the first entry); without any hit it is back on its
// directory with its cursor. True when a hit was reported.
bool SearchFiles(std::string_view typed);

// The archive search: the viewer opens on each archive holding a member of exactly that name
// (archive order, the member current); F1 there goes on, Esc ends the search. The left window
// keeps its directory. True when a hit was reported. Members tagged in the last viewer stay in
// the MemberTable with TaggedCount, MemberCount and CheckedArchive for the extract drivers.
bool SearchArchives(std::string_view typed);
