// What PKZIP and PKUNZIP share of their command lines beyond the common tool pieces: exit
// statuses, the archive name, name lists with a message, DOS error texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Exit statuses: the drivers do not look at them, scripts and tests do.
inline constexpr int ExitOk = 0;
inline constexpr int ExitWarning = 1;  // something was skipped or refused; the rest was done
inline constexpr int ExitUsage = 2;    // bad command line
inline constexpr int ExitArchive = 3;  // archive missing or damaged
inline constexpr int ExitWrite = 4;    // the archive or a file could not be written

bool IsSwitchWord(const std::string& word);
std::string UpperCase(std::string text);

// DOS archive name: ".ZIP" added when the last component has no extension (".zip" to a name
// in lower case).
std::string WithZipExtension(const std::string& dosName);

// Expands the name words: "@list" is replaced by the names in that file. False with a
// message when a list cannot be read.
bool ExpandNameLists(std::vector<std::string> words, std::vector<std::string>& names, std::string& message);

// A word typed in a Linux shell as a Unix absolute path ("/data/x.zip") is a path: its DOS
// form when it lies on a drive (and its folder exists); any other word is returned as it is.
std::string DosFormOfWord(const std::string& word);

// A host path for a DOS path; the DOS error number (0 on success).
uint16_t HostPathFor(const std::string& dosPath, std::string& hostPath, bool mustExist);

// The last word of an extractor's command line is its target folder: a word ending in "\" or
// ":", or an existing folder. With membersOnly (the console form, which writes no files) only
// the ending counts.
bool IsFolderWord(const std::string& word, bool membersOnly);

// Plain text of a DOS error number for messages.
std::string DosErrorText(uint16_t error);
