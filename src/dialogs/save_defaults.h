// Writes the settings block into the program file, so that the next start begins with them.
#pragma once

#include <string>

// The " Save Defaults " box: saves the settings into the file the program runs from
// (ProgramFile, else ProgramPath); an error box naming the reason when it cannot be rewritten.
void SaveDefaults();

// Writes the settings block into the program file at path; false (nothing changed) when the
// file cannot be read, the block's marker is not there exactly once, or the folder cannot
// take the new file. error is the DOS error number of the failure.
bool SaveDefaultsTo(const std::string& path, int& error);
// The same for a host path. A read-only program file is refused (error 5); the new file
// takes the old one's mode (less group and other read while a password is stored).
bool SaveDefaultsToFile(std::string hostPath, int& error);
// The error box's text for a failed save.
std::string SaveFailureMessage(int error);
