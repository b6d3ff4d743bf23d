// The program's entry and exit: every module brought up in order, the own executable located,
// an archive system chosen, the lists placed, the command line applied, the fixed parts of the
// screen drawn and both windows read and opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "platform/strings.h"

// The file the running program was started from: /proc/self/exe, else argv0 (searched on
// the host PATH when it has no slash); empty when neither names a file.
std::string RunningProgramFile(const char* argv0);

// Looks for a plain file by name in the current directory, then in each folder of the
// environment variable's list (";"-separated). The folder and the name, the bare name for a
// hit in the current directory, or the empty text.
std::string SearchPathFor(const std::string& name, const std::string& variable);

// Fills ProgramPath or ends the program with its message.
void LocateProgram();
// Sets ArchiveSystem from the first archiver program found, or warns when there is none.
void DetectArchiver();
// Applies parameter n (1-based, of params) to one window: its path spec and drive.
void SetPanelFromParam(PString<79>& pathSpec, const PString<12>& mask, PString<2>& drive,
                       const std::vector<std::string>& params, std::size_t n);

// The command-line words with host paths in DOS form: an absolute path ("/srv/data"), or a
// relative one that exists in hostStartDir (the host folder the program was started in), is
// shown through the drive that covers it. "M", "-E", DOS paths and anything else stay as given.
std::vector<std::string> DosFormOfArguments(std::vector<std::string> args, const std::string& hostStartDir);

// A folder the start would use whose DOS path is longer than a DOS folder's may be: the folder
// started in (hostStartDir, the host folder) or one the words name (an archive: its folder).
// The message that names it and the limit, or empty. Such a folder is refused, never silently
// replaced by another.
std::string TooDeepStartFolder(const std::vector<std::string>& params, const std::string& hostStartDir);

// What the start-up will not use of its command-line words (params, as start-up reads them;
// shown, the same words as the user typed them), one line each: a folder or archive that does
// not exist, a file that is no archive, a host folder outside every drive, the words after
// "M", and three or more folders. Empty when every word is used.
std::vector<std::string> IgnoredStartWords(const std::vector<std::string>& params,
                                           const std::vector<std::string>& shown);

// The archive named on the command line (full DOS path), empty when none; the start-up has
// put its folder in the left window. Opened once the main loop runs.
const std::string& StartArchive();

// Start-up up to the point where the main loop takes over; returns the right window's count.
// params: the DOS command-line words.
std::uint16_t StartProgram(std::vector<std::string> params);
// The main screen laid out again at the terminal's new size: the title rows, both windows and
// the status panel, drawn anew. Only while the two windows are all that is open.
void LayOutScreenAgain();
