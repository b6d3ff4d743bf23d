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

// Replaces every word "@path" by the names of that list file (path in DOS form). Returns 0 or
// the DOS error of the first list that could not be read; failedList then names it.
int ExpandListWords(std::vector<std::string>& words, std::string& failedList);
