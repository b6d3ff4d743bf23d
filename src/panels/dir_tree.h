// The directory tree of a window's drive: the depth-first walk into the window's directory
// list, the sort, and the choice between the list in memory, the catalogue file and a new walk.
//
// A list is "loaded" when it is valid for its window's drive: the window's flag
// (LeftDirListStale / RightDirListStale of start-up, inverted) is set and the list was last
// filled for the drive the window is on now, so a list never serves another drive.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/strings.h"

// Forces a new walk and a rewrite of the catalogue (Ctrl-R, a directory made or removed).
extern bool DirRescanPending;

// The list being shown or walked (the active window's) and its count.
extern std::uint8_t* ActiveDirList;
extern std::uint16_t ActiveDirCount;

// Walks the drive ("C:") into ActiveDirList: slot 1 a placeholder, then every plain
// directory (attribute exactly 10h, name not beginning with a dot), parent before its
// children, up to DirLimitInUse slots.
void ScanTree(std::string_view drive);
// Sorts slots 2 to n by their path text, sets slot 1 to "ROOT" and stores the count as the
// active window's directory count.
void FinishTree();
// The catalogue logic for the active window: without a fixed disk a walk; otherwise the
// catalogue read back, or a walk that rewrites it when it is missing or a rescan is pending.
// loaded: whether the list is valid afterwards (false after a catalogue that could not be
// written or read whole).
void LoadOrScanTree(bool& loaded, const PString<79>& pathSpec, std::uint16_t& count);
// Makes the active window's directory list ready for the directory view.
void ShowDirectoryList();

bool DirListLoaded(bool right);
void SetDirListLoaded(bool right, bool loaded);
// Marks a window's list as never read, as at start: "NOT-GOT" in slot 1, count 0, not
// loaded, its directory-view cursor on entry 1.
void MarkDirListNotRead(bool right);
