// Reading an ARC-family program's command line: the DOS words with "@lists" read in.
#pragma once

#include <string>
#include <vector>

namespace arctool {

// False (after a message) when a list file could not be read.
bool ReadCommandWords(int argc, char** argv, std::vector<std::string>& words);

// Takes the switch words ("/R", "/GSECRET") out of words, in order.
std::vector<std::string> TakeSlashSwitches(std::vector<std::string>& words);

// Upper-cased copy.
std::string UpperText(std::string text);

}  // namespace arctool
