/*
 * Turns argv into the words a program works on. List files are expanded first, then Linux paths
 * are rewritten in DOS form, and only then are slash switches taken out, because a path that still
 * began with "/" would be taken for a switch. The usage text and the set of rewritten words are
 * kept in file-level variables, so later calls such as RefuseArchiveWord and CameAsLinuxPath
 * depend on StartArcProgram or ReadCommandWords having run.
 */
#include "command_words.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>

#include "arc_tool.h"
#include "common/tool_args.h"
#include "platform/host/dos_drives.h"

namespace arctool {

namespace {

const char* ProgramUsage = "";
std::set<std::string> LinuxPathWords;  // the DOS forms of the words typed as Linux paths

bool IsExactSwitch(const std::string& word, std::initializer_list<std::string_view> switches) {
  const std::string upper = UpperText(word);
  return std::find(switches.begin(), switches.end(), upper) != switches.end();
}

// lstat counts a symbolic link as existing even when its target is gone. Otherwise the parent
// folder decides: "/tmp/out" is a path because "/tmp" is a folder, while "/GSECRET" has its only
// slash at 0 and is refused, as its parent would be the root.
bool IsHostPathWord(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return false;
  struct stat st;
  if (lstat(word.c_str(), &st) == 0) return true;
  const size_t slash = word.find_last_of('/');
  return slash > 0 && stat(word.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool ReadCommandWords(int argc, char** argv, std::vector<std::string>& words,
                      std::initializer_list<std::string_view> switches) {
  words = ToolCommandWords(argc, argv);
  std::string failed;
  int error = ExpandListWords(words, failed);
  if (error != 0) {
    Complain("cannot read the name list " + failed + " (DOS error " + std::to_string(error) + ")");
    return false;
  }
  for (std::string& word : words) {
    if (IsExactSwitch(word, switches) || !IsHostPathWord(word)) continue;
    std::string dos = DosFormOfHostPath(word);
    if (dos.empty()) continue;  // outside every drive: the word's own message follows
    // The trailing separator marks the word as a folder, so it is put back if the conversion lost
    // it.
    if (word.back() == '/' && dos.back() != '\\') dos += '\\';
    word = dos;
    LinuxPathWords.insert(word);
  }
  return true;
}

// Matches the exact DOS text stored at conversion, so a word that was changed afterwards is no
// longer found.
bool CameAsLinuxPath(const std::string& word) { return LinuxPathWords.count(word) != 0; }

std::vector<std::string> TakeSlashSwitches(std::vector<std::string>& words) {
  std::vector<std::string> switches, rest;
  for (std::string& word : words) {
    // A lone "/" is too short to be a switch and stays among the words.
    if (word.size() >= 2 && word[0] == '/')
      switches.push_back(std::move(word));
    else
      rest.push_back(std::move(word));
  }
  words = std::move(rest);
  return switches;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int StartArcProgram(const char* name, const char* usage, size_t minWords, int argc, char** argv,
                    std::vector<std::string>& words, std::vector<std::string>* switchesOut,
                    std::initializer_list<std::string_view> switches) {
  StartTool(name);
  ProgramUsage = usage;
  if (!ReadCommandWords(argc, argv, words, switches)) return ExitFatal;
  if (!words.empty() && IsHelpWord(words[0])) {
    std::cout << usage;
    return ExitOk;
  }
  // The command word (or the archive of ARCA and ARCE) is never a Linux option.
  if (!words.empty() && IsLongOptionWord(words[0])) return RefuseArchiveWord(ArchiveWordIsOption, words[0]);
  if (switchesOut) *switchesOut = TakeSlashSwitches(words);
  // The count is taken after the switches are removed, so "ARCE /T" has no words left and shows
  // the usage.
  if (words.size() >= minWords) return GoOn;
  std::cout << usage;
  return ExitFatal;
}

int RefuseArchiveWord(int error, const std::string& word) {
  if (error == ArchiveWordIsOption) {
    Complain("unknown option " + word);
    std::cout << ProgramUsage;
  } else {
    Complain((error == 2 ? "archive not found: " : "bad archive path: ") + word);
  }
  return ExitFatal;
}

}  // namespace arctool
