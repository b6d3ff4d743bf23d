// The DOS environment and the hand-over to children. DOS programs see PATH and COMSPEC as
// DOS paths; a child gets the host forms back, since it is a host process, plus the drive
// map and the current directories, so the DOS paths it is given mean what they meant here.
#include "platform/host/dos_env.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/dos_drives.h"
#include "platform/host/dos_resolve.h"

extern char** environ;

namespace {

constexpr const char* HandedOver[] = {"KSTRDRIVES", "KSTRDOSDIRS", "KSTRDOSDRIVE", "KSTRCMDLINE"};

std::string DosPathList(const std::string& hostList) {
  std::string out;
  size_t start = 0;
  while (start <= hostList.size()) {
    size_t end = hostList.find(':', start);
    if (end == std::string::npos) end = hostList.size();
    std::string folder = hostList.substr(start, end - start);
    // Folders outside every drive, and relative ones, mean nothing to DOS.
    std::string dos = folder.empty() || folder[0] != '/' ? std::string() : HostToDosPath(folder);
    if (!dos.empty()) out += (out.empty() ? "" : ";") + dos;
    start = end + 1;
  }
  return out;
}

// The DOS form of one variable's value.
std::string DosValue(const std::string& name, const std::string& value) {
  if (name == "PATH") return DosPathList(value);
  if (name == "COMSPEC") {
    // A command processor outside every drive keeps its host path.
    std::string dos = HostToDosPath(value);
    return dos.empty() ? value : dos;
  }
  return value;
}

}  // namespace

std::string DosGetEnv(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value ? DosValue(name, value) : std::string();
}

std::vector<std::string> DosEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string name(*e, size_t(eq - *e));
    out.push_back(name + "=" + DosValue(name, eq + 1));
  }
  return out;
}

std::vector<std::string> DosChildEnvironment(const std::string& commandLine) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    bool handed = false;
    for (const char* name : HandedOver) {
      size_t n = std::strlen(name);
      if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') handed = true;
    }
    if (!handed) out.emplace_back(*e);
  }
  out.push_back("KSTRDRIVES=" + DosDriveMapText());
  out.push_back("KSTRDOSDIRS=" + DosCurDirsText());
  out.push_back(std::string("KSTRDOSDRIVE=") + char('A' + DosGetCurrentDrive()));
  if (!commandLine.empty()) out.push_back("KSTRCMDLINE=" + commandLine);
  return out;
}

std::string DosCommandLine(int argc, char** argv) {
  if (const char* line = getenv("KSTRCMDLINE")) {
    std::string text = line;
    unsetenv("KSTRCMDLINE");
    return text;
  }
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  return text;
}

std::vector<std::string> DosSplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    size_t start = line.find_first_not_of(" \t", i);
    if (start == std::string::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    i = end;
  }
  return words;
}
