// The command line of an outside program: its DOS words, with "@listfile" names read in.
#pragma once

#include <string>
#include <vector>

// The DOS command line (the private KSTRCMDLINE channel, else argv) split into words at blanks
// and tabs. A word that begins with a double quote runs to the next one, blanks included, and
// is taken without its quotes: "MY FILE.TXT" is one name. A quote inside a word is an ordinary
// character (a password may hold one).
std::vector<std::string> ToolCommandWords(int argc, char** argv);
std::vector<std::string> SplitToolWords(const std::string& line);

// "--help" or "-h", in any case: the word that asks a program for its usage.
bool IsHelpWord(const std::string& word);
// A word that begins with "--" is an option of a Linux shell user, never a file or archive name.
bool IsLongOptionWord(const std::string& word);

// The DOS form of a Linux path (HostToDosPath), except that a last component that does not
// exist yet keeps the name as typed: the file a program makes there gets the Linux user's name.
// Empty when the path lies outside every drive.
std::string DosFormOfHostPath(const std::string& hostPath);

// The name of a file a program is about to make (a new archive), from the word that named it
// and its DOS form: a word with a drive or a backslash is a DOS path and gives the DOS name
// (upper case); any other word (a Linux path, a bare name) gives the name as typed.
std::string NewFileDosPath(const std::string& typedWord, const std::string& dosForm);

// path + extension, the extension in lower case when the name part holds a lower-case letter
// (the Linux user's "notes" becomes "notes.zip", a DOS "NOTES" becomes "NOTES.ZIP").
std::string WithDefaultExtension(const std::string& path, const std::string& upperExtension);

// Replaces every word "@path" by the names of that list file (path in DOS form). Returns 0 or
// the DOS error of the first list that could not be read; failedList then names it.
int ExpandListWords(std::vector<std::string>& words, std::string& failedList);
