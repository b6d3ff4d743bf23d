// What the archive commands, the drivers, the batch runners and the viewer hand each other: the
// archive a window examined, the name proposed to the name dialog, and the flags and counts of
// one archive run.
#pragma once

#include <cstdint>

#include "platform/strings.h"

// The archive that the newer-file check (or the viewer, or the search) looked at last, and
// whether the check proposed it to the name dialog.
extern PString<79> CheckedArchive;
extern bool CheckedArchiveProposed;
// The name the name dialog proposes: the base name of the file tagged first from the cursor
// (or marked with Ins); cleared with the tags.
extern PString<12> ArchiveNameHint;

struct ArchiveRunState {
  // Set by the caller around one compress command: one archive per tagged file.
  bool SingleArchives = false;
  // Set by the drivers and the runners, read and cleared by the caller: the windows to read
  // again and the tags to clear.
  bool AddRan = false;
  bool FilesMoved = false;
  bool ExtractRan = false;
  // Tagged members when the viewer closed, and the member count it showed: the members the
  // extract drivers work on (in the MemberTable) until the next archive read.
  std::uint16_t TaggedCount = 0;
  std::uint16_t MemberCount = 0;
};
extern ArchiveRunState ArchiveRun;
