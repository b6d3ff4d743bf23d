// Commands on the directory windows and on the entry under the cursor: tagging, switching and
// exchanging windows, changing drive, refreshing, resetting the mask, opening an entry, marking
// the hot archive and the proposed archive name, and the " Information " box.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_list.h"

// The tag keys of the left window's file view (Space, "=", "-", grey + and -); false when the
// key is not one of them.
bool TagKey(std::uint8_t scan, char character);
void TagAll();
void UntagAll();
void ToggleTaggedOnly();

// Focus moves; byExchange: no focus-lost marker, and the text area is cleared.
void SwitchToRight(bool byExchange = false);
void SwitchToLeft(bool byExchange = false);
void ExchangeWindows();
// Both windows drawn anew where they now lie (the screen changed its size): the inactive one
// on its saved cursor with the focus-lost marker, then the active one on its cursor.
void RedrawBothWindows();
// Set by ExchangeWindows: the next key is taken as a window switch.
extern bool SwitchPending;

// Asks for a drive letter in the " Change Drive " window; true with drive set when it can be
// used.
bool ChangeDrive(char& drive);
// After a successful ChangeDrive: the window's path spec on the new drive's current directory.
void ApplyDriveChange(char drive);

// which: 0 both, 1 right, 2 left.
void RefreshWindows(int which);
// Ctrl-X / F12: the active window read again; Ctrl-V: the left window, cursor on entry 1.
// With OtherWindowRereadPending (an option that changes what both windows list) the window
// without the focus is read and drawn again first.
void RefreshActive();
extern bool OtherWindowRereadPending;
void RereadLeft();
void ResetMask();

enum class EntryCommand { Enter, Edit };
// Archives go to the viewer through this hook (installed by the viewer); null: nothing. It
// returns true when members tagged there were handed to UnArchive (the windows were re-read).
using OpenArchiveFunc = bool (*)(const std::string& archivePath);
void SetOpenArchiveHook(OpenArchiveFunc hook);
// True when an archive's tagged members were unarchived, so the windows changed.
bool OpenEntry(const FileEntry& entry, EntryCommand command);
bool IsArchiveEntry(const FileEntry& entry);
// A file of the window (right or left) that is an archive of another format by its content
// (archive/other_directory.h), not a ZIP, ARC or PAK one.
bool IsOtherArchiveEntry(const FileEntry& entry, bool right);
// Either: an archive the contents viewer opens and F2 extracts.
bool IsAnyArchiveEntry(const FileEntry& entry, bool right);
// The window's directory (of its path spec) with a backslash, and the entry's name.
std::string EntryPath(const FileEntry& entry, bool right);

enum class MarkCommand { Ins, Del };
void MarkKey(MarkCommand key);

// 1 archives updated, 2 scan complete, 3 nothing newer.
void ShowInformation(int kind);
