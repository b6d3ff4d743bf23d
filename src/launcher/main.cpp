// kestrelon: finds the program's DOS folder beside itself, makes the drive map reach the
// folders the program needs (a drive of its own for one too deep for DOS), runs the user's own copy of KSTR.EXE with the DOS folder first on
// PATH, and hands the terminal back as it found it.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launch.h"

extern char** environ;

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The build keeps dos/ beside the launcher; an installed launcher in bin/ has it in lib/.
std::string FindDosFolder() {
  std::string here = FolderOf(RealPath("/proc/self/exe"));
  for (const std::string& folder : {here + "/dos", here + "/../lib/kestrelon/dos"})
    if (IsFile(folder + "/KSTR.EXE")) return RealPath(folder);
  return {};
}

std::string EnvValue(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The host folders the command line names: they must be reachable as much as the program's own.
void AddArgumentFolders(const std::vector<std::string>& args, std::vector<std::string>& folders) {
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '/' && arg.find('\\') != std::string::npos)) continue;
    std::string real = RealPath(arg);
    if (real.empty()) continue;
    folders.push_back(IsFile(real) ? FolderOf(real) : real);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string badOption;
  switch (LaunchActionOf(args, badOption)) {
    case LaunchAction::Help: std::fputs(UsageText().c_str(), stdout); return 0;
    case LaunchAction::Version: std::fputs(VersionText().c_str(), stdout); return 0;
    case LaunchAction::BadOption:
      std::fprintf(stderr, "kestrelon: unknown option %s (kestrelon --help lists the usage)\n", badOption.c_str());
      return 2;
    case LaunchAction::Run: break;
  }

  std::string dos = FindDosFolder();
  if (dos.empty()) {
    std::fprintf(stderr, "kestrelon: the DOS folder with KSTR.EXE is missing beside %s\n",
                 RealPath("/proc/self/exe").c_str());
    return 1;
  }

  const std::string givenMap = EnvValue("KSTRDRIVES");
  std::vector<std::string> bad = BadDriveEntries(givenMap);
  for (const std::string& entry : bad)
    std::fprintf(stderr, "kestrelon: KSTRDRIVES entry \"%s\" is not of the form %s\n", entry.c_str(), DriveEntryForm);
  if (!bad.empty()) return 2;
  // What the map says that cannot be used is said once, before the screen starts; the program
  // and its archivers get the map without it.
  std::vector<IgnoredDrive> ignored;
  const std::string userMap = UsableDriveMap(givenMap, ignored);
  for (const IgnoredDrive& drive : ignored) std::fprintf(stderr, "kestrelon: %s\n", IgnoredDriveMessage(drive).c_str());
  if (userMap.empty() && !ignored.empty()) {
    // An empty map would be the default one: drives the user did not ask for.
    std::fprintf(stderr, "kestrelon: KSTRDRIVES leaves no drive to start on; nothing was started\n");
    return 2;
  }

  std::string program = dos + "/KSTR.EXE";
  const std::string userFolder = UserDataFolder();
  std::string copy, error;
  bool ownCopy = PrepareUserCopy(program, userFolder, copy, error);
  if (ownCopy) {
    program = copy;
  } else {
    std::fprintf(stderr, "kestrelon: no copy of your own (%s); \"Save to Disk\" will fail\n", error.c_str());
  }

  std::string temp = EnvValue("TMPDIR");
  if (temp.empty() || temp[0] != '/') temp = "/tmp";
  char cwd[PATH_MAX];
  std::vector<std::string> folders = {dos, userFolder, temp, getcwd(cwd, sizeof cwd) ? cwd : ""};
  AddArgumentFolders(args, folders);
  // A folder the program needs whose DOS path is too long gets a drive of its own; without a
  // free letter nothing starts, rather than the program starting in another folder.
  std::string map;
  DeepFolder refused;
  if (!ShortPathDriveMap(CoveringDriveMap(userMap, folders), folders, map, refused)) {
    std::fprintf(stderr, "kestrelon: %s\n", DeepFolderMessage(refused).c_str());
    return 1;
  }

  std::string path = dos;
  if (ownCopy) path = userFolder + ":" + path;
  if (!EnvValue("PATH").empty()) path += ":" + EnvValue("PATH");

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) == 0 || std::strncmp(*e, "KSTRDRIVES=", 11) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back("PATH=" + path);
  if (!map.empty()) env.push_back("KSTRDRIVES=" + map);
  if (EnvValue("COMSPEC").empty()) env.push_back("COMSPEC=" + dos + "/COMMAND.COM");
  return RunProgramRestoringTerminal(program, args, env);
}
