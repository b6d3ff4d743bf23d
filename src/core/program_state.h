// The state every floor above shares about the running program, and its one way out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/strings.h"

struct SettingsBlock;
struct TextWindow;

// Full path of the program's own executable as found (its DOS path; the host path when no
// drive reaches it); empty until found.
extern PString<79> ProgramPath;
// Host path of the file this process was started from: the file Save to Disk rewrites, so a
// saved program name can never point the program at another file. main sets it before
// StartProgram; empty (tests) leaves LocateProgram to search by ProgramName.
extern std::string ProgramFile;

// A monochrome start ("M", a monochrome screen) draws with MonoAttrs copied over ColourAttrs
// for that run only: a block to be saved gets the colour table back as it was at start.
// Start-up notes the colour table before it copies (monoCopiedOver: it does copy).
void NoteUserColours(bool monoCopiedOver);
void PutBackUserColours(SettingsBlock& block);
// The two directory windows.
extern TextWindow* LeftWindow;
extern TextWindow* RightWindow;
// Whether a window's directory list must be read before it is shown.
extern bool LeftDirListStale;
extern bool RightDirListStale;

// Where a temporary file of the program goes: the DOS folder itself when its host folder takes
// new files, else the user's own folder in the temporary folder (made when needed), else the
// folder all the same.
std::string FolderForTemporaryFiles(const std::string& dosFolder);

// The one normal way out: releases expanded memory, restores the screen and the mouse driver,
// ends with exit code 0.
[[noreturn]] void ExitProgram();
// The same with another status, and a line for stderr when why is not empty.
[[noreturn]] void EndProgram(int status, const std::string& why = "");
