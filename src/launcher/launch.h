// The Linux face of the program: help and version, the drive map checked and completed so the
// program's own folders are reachable, the user's own copy of KSTR.EXE, and the terminal put
// back when KSTR.EXE dies by a signal it could not catch.
#pragma once

#include <string>
#include <vector>

enum class LaunchAction { Run, Help, Version, BadOption };

// What the command line asks of the launcher itself; badOption names an unknown "--" word.
LaunchAction LaunchActionOf(const std::vector<std::string>& args, std::string& badOption);
std::string UsageText();
std::string VersionText();

// The KSTRDRIVES entries that are not of the accepted form, in order.
std::vector<std::string> BadDriveEntries(const std::string& driveMap);
// The accepted form of an entry, for the message about a bad one.
extern const char* const DriveEntryForm;

// A KSTRDRIVES entry the program will not use, and why.
struct IgnoredDrive {
  std::string Entry;
  std::string Reason;
};
// driveMap (well-formed) without the entries the program would not use: a fixed or network
// drive whose folder is not a folder that exists (a removable drive's comes and goes with its
// medium, as a floppy does), and an entry whose letter a later one maps again (the later one
// holds). Those left out in ignored, in order. Empty when driveMap is empty or nothing is left.
std::string UsableDriveMap(const std::string& driveMap, std::vector<IgnoredDrive>& ignored);
std::string IgnoredDriveMessage(const IgnoredDrive& drive);

// The drive map to hand to the program: driveMap (empty: the default map) with a drive for the
// host root added when one of the folders lies outside every drive. Z: unless the map has Z:
// already, else the highest free letter. Empty when nothing needs adding to an empty map.
std::string CoveringDriveMap(const std::string& driveMap, const std::vector<std::string>& folders);

// A folder that could not be given a drive of its own: its host path, its DOS path and why.
struct DeepFolder {
  std::string Host;
  std::string Dos;
  std::string Reason;
};
// The drive map with a drive of its own, as SUBST gives one, for each folder whose DOS path is
// longer than a DOS folder's may be (DosMaxDirPath): the highest free letter from Z: down to
// D:, of the kind of the drive that held the folder. A folder outside every drive is
// CoveringDriveMap's. Empty map: the default one. false, with the folder in refused, when a
// folder needs a letter and cannot have one; the map then holds the letters given so far.
bool ShortPathDriveMap(const std::string& driveMap, const std::vector<std::string>& folders, std::string& map,
                       DeepFolder& refused);
// The message for a folder ShortPathDriveMap refused.
std::string DeepFolderMessage(const DeepFolder& folder);

// The user's data folder for the program: $XDG_DATA_HOME/kestrelon, else
// ~/.local/share/kestrelon.
std::string UserDataFolder();

// Makes sure userFolder holds a copy of the installed program and returns its path in copy.
// A copy made from another installed build is made again, carrying the user's saved settings
// block when he saved any. false with a reason in error when no copy can be made.
bool PrepareUserCopy(const std::string& installed, const std::string& userFolder, std::string& copy,
                     std::string& error);

// The bytes that leave what KSTR.EXE may have left on the terminal: mouse reporting, the
// alternate screen, a hidden cursor, application keypad mode, attributes.
extern const char* const TerminalResetBytes;

// Runs program with args and the environment env, waits for it, and restores the terminal
// (its saved line settings and TerminalResetBytes) when it ended by a signal; the programs it
// ran and left running are ended first, and the temporary files it held removed. The exit
// status to end with: the program's own, or 128 plus the signal.
int RunProgramRestoringTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env);
