// The small dialogs: make a directory, the archive password, the name questions, deleting
// the tagged files, the file masks and the default paths.
#pragma once

#include <cstdint>
#include <string>

#include "core/loop_hooks.h"
#include "platform/strings.h"

// Asks for a directory name and makes it; its path goes into the active window's directory
// list at slot. A name from the root ("\TOOLS") is made and stored on the active window's
// drive. True when a directory was made and stored.
bool CreateDirectoryDialog(std::uint16_t slot);

// Asks for the archive password; kept scrambled in the settings.
void PasswordDialog();

// The name questions. Modes: 0 an archive file name (the right window's directory + "\" +
// the name, no extension), 1 the editor, 2 the drive list, 3 the temporary directory, 4 the
// program name. The caller stores the result; ok is false when left with Esc or emptied.
void NameDialog(int mode, std::string& result, bool& ok);

// Asks, then deletes the tagged files of the left window.
void DeleteTaggedDialog(std::uint16_t entryCount, std::uint16_t taggedCount);

// Edits the active window's mask list. On leaving, the list and the window's path spec take
// the new masks, RereadPending is set and resultMask is slot 1's mask (the caller stores it
// as the window's mask). True when a mask or a flag changed.
bool MaskDialog(PString<12>& resultMask);

// Edits the start paths of both windows and the default paths.
void PathDefaultsDialog();

// Alt-D: the delete dialog, then both windows read again and the tags cleared.
LoopNext DeleteTaggedCommand();
// Ctrl-M: the mask dialog on the active window; a changed mask reads it again.
LoopNext MasksCommand();
// Gives the directory view CreateDirectoryDialog for Ins.
void InstallDialogHooks();
