#include "common/tool_args.h"

#include "common/list_file.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"

std::vector<std::string> ToolCommandWords(int argc, char** argv) {
  return DosSplitCommandLine(DosCommandLine(argc, argv));
}

int ExpandListWords(std::vector<std::string>& words, std::string& failedList) {
  std::vector<std::string> expanded;
  for (std::string& word : words) {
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
  words = std::move(expanded);
  return 0;
}
