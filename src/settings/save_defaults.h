// Writes the settings block into the program file, so that the next start begins with them.
#pragma once

#include <string>

// The " Save Defaults " box: saves the settings into KSTR.EXE (ProgramPath); an error box
// when the file cannot be rewritten.
void SaveDefaults();

// Writes the settings block into the program file at path; false (nothing changed) when the
// file cannot be read, the block's marker is not there exactly once, or the folder cannot
// take the new file. error is the DOS error number of the failure.
bool SaveDefaultsTo(const std::string& path, int& error);
