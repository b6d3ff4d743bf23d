#include "command_words.h"

#include <cctype>

#include "arc_tool.h"
#include "common/tool_args.h"

namespace arctool {

bool ReadCommandWords(int argc, char** argv, std::vector<std::string>& words) {
  words = ToolCommandWords(argc, argv);
  std::string failed;
  int error = ExpandListWords(words, failed);
  if (error == 0) return true;
  Complain("cannot read the name list " + failed + " (DOS error " + std::to_string(error) + ")");
  return false;
}

std::vector<std::string> TakeSlashSwitches(std::vector<std::string>& words) {
  std::vector<std::string> switches, rest;
  for (std::string& word : words) {
    if (word.size() >= 2 && word[0] == '/') switches.push_back(std::move(word));
    else rest.push_back(std::move(word));
  }
  words = std::move(rest);
  return switches;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace arctool
