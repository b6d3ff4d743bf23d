// Console questions of the outside programs (overwrite? comment?). On a terminal a Y/N question
// takes one key, as on a DOS console; when standard input is not a terminal the answers come
// from it line by line, so a caller can script them.
#pragma once

#include <string>

// Writes the question to standard output and waits for Y or N (other keys are ignored on a
// terminal). End of input counts as No.
bool AskYesNo(const std::string& question);

// Writes the prompt and reads one line of at most maxLength characters (longer input is cut).
// Returns false at end of input.
bool ReadConsoleLine(const std::string& prompt, size_t maxLength, std::string& line);
