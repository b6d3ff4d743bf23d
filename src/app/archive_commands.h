// The archive commands of the main loop: Archive (F1) and single archives (Alt-S), UnArchive
// (F2), updating the right window's archives (Ctrl-F1), the newer-file check (A on an archive
// in the right window) and setting archive dates (Ctrl-D).
#pragma once

#include <cstdint>

#include "app/main_loop.h"
#include "core/file_list.h"

LoopNext ArchiveCommand(bool singleArchives);
LoopNext UnArchiveCommand();
LoopNext UpdateHotArchives();
LoopNext ArchiveDates();
// The left position of the first file found newer than its member (now tagged), 0 for none.
std::uint16_t NewerFileCheck();
// A on an archive in the right window: the check, then the left window restarted on the first
// newer file (or a message that there is none).
void CheckNewerFiles();
// An ARC, ZIP or PAK entry of the left window takes the date of its newest member, in the
// list and on disk; any other entry, or an archive without readable members, is left alone.
void SetArchiveDate(FileEntry& entry);

// Gives the floors below, whose viewers tag members, the UnArchive command; run once at
// start-up.
void InstallArchiveCommandHooks();
