// Reading an ARC-family program's command line: the DOS words with "@lists" read in.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace arctool {

// False (after a message) when a list file could not be read. A word that is a Linux absolute
// path (the program run by hand from a shell) becomes its DOS form, unless it is one of the
// program's exact switch words (any case). A word counts as a Linux path when it exists on the
// host or its folder (other than the root) does, so "/T" and "/GSECRET" stay switches while
// "/data/cpm.arc" and "/tmp/out" are paths.
bool ReadCommandWords(int argc, char** argv, std::vector<std::string>& words,
                      std::initializer_list<std::string_view> switches = {});

// True for a word that ReadCommandWords made from a Linux path.
bool CameAsLinuxPath(const std::string& word);

// Takes the switch words ("/R", "/GSECRET") out of words, in order.
std::vector<std::string> TakeSlashSwitches(std::vector<std::string>& words);

// What StartArcProgram returns when the program goes on with its words.
constexpr int GoOn = -1;

// The start every program shares: its name and DOS view, its words, the slash switches taken
// out (when switchesOut is given), and the usage shown when fewer than minWords words remain
// (ExitFatal) or when the first word asks for help (ExitOk). Any other result than GoOn is the
// program's exit status.
int StartArcProgram(const char* name, const char* usage, size_t minWords, int argc, char** argv,
                    std::vector<std::string>& words, std::vector<std::string>* switchesOut = nullptr,
                    std::initializer_list<std::string_view> switches = {});

// Complains about an archive word that ResolveArchive refused (with the usage when the word
// is a Linux option) and returns ExitFatal.
int RefuseArchiveWord(int error, const std::string& word);

// Upper-cased copy.
std::string UpperText(std::string text);

}  // namespace arctool
