/*
 * Splits a tool's command line into words, replaces list-file words by the names they hold, and
 * converts names between Linux and DOS form. The word functions run in sequence, ToolCommandWords
 * first and ExpandListWords on its result; the path functions stand alone and keep the letter case
 * that suits how the user typed the name.
 */
#include "common/tool_args.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/list_file.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/dos_names.h"

std::vector<std::string> SplitToolWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while ((i = line.find_first_not_of(" \t", i)) != std::string::npos) {
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      std::size_t end = close == std::string::npos ? line.size() : close;
      words.push_back(line.substr(i + 1, end - i - 1));
      // The word ends at the closing quote even when no blank follows: "A"B gives A and B. An
      // unclosed quote takes the rest of the line.
      i = close == std::string::npos ? line.size() : close + 1;
      continue;
    }
    std::size_t end = line.find_first_of(" \t", i);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

std::vector<std::string> ToolCommandWords(int argc, char** argv) { return SplitToolWords(DosCommandLine(argc, argv)); }

bool IsHelpWord(const std::string& word) {
  return strcasecmp(word.c_str(), "--help") == 0 || strcasecmp(word.c_str(), "-h") == 0;
}

bool IsLongOptionWord(const std::string& word) { return word.rfind("--", 0) == 0; }

std::string DosFormOfHostPath(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  struct stat st;
  // lstat looks at the link itself, so a dangling symbolic link counts as existing and goes
  // through the full conversion.
  if (slash == std::string::npos || slash + 1 == hostPath.size() || lstat(hostPath.c_str(), &st) == 0)
    return HostToDosPath(hostPath);
  std::string folder = HostToDosPath(slash == 0 ? "/" : hostPath.substr(0, slash));
  if (folder.empty()) return folder;
  if (folder.back() != '\\') folder += '\\';
  return folder + hostPath.substr(slash + 1);
}

std::string NewFileDosPath(const std::string& typedWord, const std::string& dosForm) {
  const bool dosPath = typedWord.find('\\') != std::string::npos || (typedWord.size() >= 2 && typedWord[1] == ':');
  return dosPath ? DosUpper(dosForm) : dosForm;
}

std::string WithDefaultExtension(const std::string& path, const std::string& upperExtension) {
  size_t start = path.find_last_of("\\:/");
  start = start == std::string::npos ? 0 : start + 1;
  // Letters in the folder part do not count: C:\docs\NOTES gets an upper-case extension, and so
  // does a name of digits alone.
  const bool lower =
      std::any_of(path.begin() + static_cast<long>(start), path.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string extension = upperExtension;
  if (lower) {
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return path + extension;
}

int ExpandListWords(std::vector<std::string>& words, std::string& failedList) {
  std::vector<std::string> expanded;
  for (std::string& word : words) {
    // A lone @ stays an ordinary word.
    if (word.size() < 2 || word[0] != '@') {
      expanded.push_back(std::move(word));
      continue;
    }
    std::string dosPath = word.substr(1), hostPath;
    int error = DosToHostPath(dosPath, hostPath, true);
    if (error == 0) error = ReadListFile(hostPath, expanded);
    if (error != 0) {
      failedList = dosPath;
      return error;
    }
  }
  // The result replaces words only after every list was read. Plain words were moved out on the
  // way, so after an error return the content of words must not be relied on.
  words = std::move(expanded);
  return 0;
}
