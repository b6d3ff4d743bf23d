// The directory view of a window: the list of all directories of its drive in place of its
// files. F5 and Ctrl-R enter it, F5 leaves it, Enter moves the window to the directory under
// the cursor, Ins creates a directory and Del removes one.
#pragma once

#include <cstdint>

#include "core/loop_hooks.h"

// F5 (rescan false) or Ctrl-R (rescan true) in the file view.
LoopNext EnterDirectoryView(bool rescan);
// F5 in the directory view.
LoopNext LeaveDirectoryView();
// Enter: the window reads the chosen directory with its mask; the loop restarts on it unless
// the directory has no matching files.
LoopNext ChooseDirectory();
// Enter on a folder listed among the files (hidden, or with the archive bit): the window
// moves into it as Enter in the directory view would.
struct FileEntry;
LoopNext OpenDirectoryEntry(const FileEntry& entry);
// Ins: the create-directory dialog, then a new walk that lists the new directory.
LoopNext CreateDirectoryInView();
// Del: removes the directory under the cursor; one that cannot be removed (not empty, or the
// root) is opened instead, as Enter would.
LoopNext RemoveDirectoryInView();

// The " Create Directory " dialog: true when it made a directory, whose full name it then
// stored in the given slot of the active window's directory list.
using CreateDirectoryDialogFunc = bool (*)(std::uint16_t slot);
// Until a dialog is installed, Ins in the directory view does nothing.
void SetCreateDirectoryDialog(CreateDirectoryDialogFunc dialog);
