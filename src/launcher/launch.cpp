#include "launcher/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "app/version.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_resolve.h"
#include "platform/host/held_files.h"
#include "platform/host/safe_write.h"

extern char** environ;

const char* const DriveEntryForm = "LETTER=/folder[:fixed|:removable|:network], e.g. C=/home/ann";
const char* const TerminalResetBytes =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"  // mouse reporting off
    "\x1b[0m\x1b[?1049l"                            // plain attributes, the normal screen
    "\x1b[?25h\x1b[?1l\x1b>";                       // cursor shown, normal keypad

namespace {

// Words are compared whole, so "--helpx" is no match and ends as an unknown option.
struct OptionWord {
  const char* Word;
  LaunchAction Action;
};
constexpr OptionWord OptionWords[] = {
    {"--help", LaunchAction::Help}, {"-h", LaunchAction::Help}, {"--version", LaunchAction::Version}};

// Empty parts in the middle are kept and one after a closing separator is not: "a;;b" gives "a",
// "", "b", while "a;" gives just "a". Callers skip the empty ones themselves.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// The drive map code follows the DOS current directory on the host; the launcher's own
// working directory must stay where the user started it.
class KeepWorkingDirectory {
 public:
  // The folder is held as an open descriptor, not as a path, so the way back works even if the
  // folder is renamed meanwhile. If it cannot be opened, the destructor does nothing.
  KeepWorkingDirectory() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~KeepWorkingDirectory() {
    if (fd_ >= 0) {
      (void)!fchdir(fd_);
      close(fd_);
    }
  }
  // Two objects with one descriptor would close it twice.
  KeepWorkingDirectory(const KeepWorkingDirectory&) = delete;
  KeepWorkingDirectory& operator=(const KeepWorkingDirectory&) = delete;

 private:
  int fd_;
};

// An empty HOME counts as unset; the password database is asked next, and the root is the last
// resort.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// An empty file is a success with empty data: copying no bytes marks the output stream as failed,
// not the input stream tested at the end. When the file cannot be opened, data keeps its old
// value.
bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  data = all.str();
  return !in.bad();
}

// Through the one replace-by-rename: a start that fails or is killed half way leaves the old
// file whole and nothing beside it.
bool WriteFileAtomically(const std::string& path, const std::string& data, mode_t mode) {
  SafeWrite w;
  return BeginSafeWrite(w, path) && fchmod(w.fd, mode) == 0 && SafeWriteBytes(w, data.data(), data.size()) &&
         CommitSafeWrite(w);
}

// Builds the path from the root one part at a time, so folder has to be absolute. Folders made
// here are open to the user alone; existing ones keep their mode.
bool MakeFolders(const std::string& folder) {
  std::string path;
  for (const std::string& part : Split(folder, '/')) {
    if (part.empty()) continue;
    path += "/" + part;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir gives for a plain file of that name, so the end result is checked to
  // be a folder.
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sixteen hex digits over the settings block alone, so changes elsewhere in the program do not
// count; "none" when no block is found.
std::string BlockDigest(const std::string& data) {
  std::size_t offset = 0;
  if (!FindSettingsBlock(data, offset)) return "none";
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (std::size_t i = 0; i < sizeof(SettingsBlock); ++i) {
    h ^= static_cast<unsigned char>(data[offset + i]);
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Which installed build a copy was made from: a rebuilt or upgraded program differs here.
std::string BuildIdentity(const std::string& installed, const struct stat& st) {
  return "source=" + installed + "\nsize=" + std::to_string(st.st_size) +
         "\nmtime=" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// Zero means no child to signal. It is written around the wait and read in the handler, hence the
// type.
volatile sig_atomic_t Child = 0;

// A hang-up or termination of the launcher is handed to the program, which puts the terminal
// back itself.
void PassOn(int sig) {
  // The test is needed because kill with process id 0 would signal the launcher's whole group.
  if (Child > 0) kill(Child, sig);
}

}  // namespace

// The first word that matches or is unknown decides: "--foo --help" reports --foo. A bare "--" and
// single-dash words such as "-E" are left for the program.
LaunchAction LaunchActionOf(const std::vector<std::string>& args, std::string& badOption) {
  for (const std::string& arg : args) {
    for (const OptionWord& option : OptionWords)
      if (arg == option.Word) return option.Action;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      badOption = arg;
      return LaunchAction::BadOption;
    }
  }
  return LaunchAction::Run;
}

std::string VersionText() { return std::string("kestrelon ") + KSTR_VERSION + "\n"; }

std::string UsageText() {
  return "Usage: kestrelon [M] [LEFT-FOLDER] [RIGHT-FOLDER] [-E]\n"
         "       kestrelon ARCHIVE\n"
         "       kestrelon --help | --version\n"
         "\n"
         "A two-pane archive manager: the left window is the source folder, the right the\n"
         "destination. One folder sets the right window, two set both. A folder is a Linux\n"
         "path (/srv/data, ~/out, work) or a DOS path (C:\\WORK, \\TOOLS). An archive (ZIP,\n"
         "ARC, PAK, or tar, 7z, iso and the others XTRACT reads, known by content) opens\n"
         "in the contents viewer, with its folder in the left window.\n"
         "  M    monochrome colours\n"
         "  -E   keep the file lists out of expanded memory\n"
         "\n"
         "Environment:\n"
         "  KSTRDRIVES    drive letters for host folders: C=/home/ann;D=/srv/data;A=/media/x:removable\n"
         "                (default C: your home folder, Z: the root /)\n"
         "                A folder the program needs whose DOS path is longer than 64\n"
         "                characters (the DOS folder, your own folder, the folder you start\n"
         "                in, a folder named here) gets a free drive letter of its own, from\n"
         "                Z: down, as SUBST gives one; with no letter free, nothing starts.\n"
         "  KSTREMS       expanded memory: unset 128 free pages, off none, a number that many\n"
         "  KSTRLPT1      the printer: a file to append to, or |command args\n"
         "                (default $XDG_STATE_HOME/kestrelon/lpt1.txt, ~/.local/state/...)\n"
         "  KSTRLOC       folders searched for KSTR.EXE when PATH does not have it\n"
         "  PAGER         the pager LIST hands files to (default less)\n"
         "  VISUAL, EDITOR  the editor QEDIT hands files to (default nano, then vi)\n"
         "  SHELL         the shell of the DOS command of the menu\n"
         "\n"
         "\"Save to Disk\" writes your own copy of the program, kept in\n"
         "$XDG_DATA_HOME/kestrelon (default ~/.local/share/kestrelon).\n"
         "\n"
         "Keys to start with:\n"
         "  arrows, PgUp, PgDn  move           Tab     the other window\n"
         "  Space   tag a file                 F1      compress the tagged files\n"
         "  Enter   view a file or an archive  F2      extract the tagged archives\n"
         "  F5      the directory tree         / or \\  the command menu\n"
         "  Ctrl-H  help                       Alt-X   quit\n"
         "\n"
         "See kestrelon(1).\n";
}

std::vector<std::string> BadDriveEntries(const std::string& driveMap) {
  KeepWorkingDirectory keep;
  std::vector<std::string> bad;
  // Each entry is loaded as a map of its own, so one bad entry cannot hide another.
  for (const std::string& entry : Split(driveMap, ';'))
    if (!entry.empty() && !DosInitHostWith(entry)) bad.push_back(entry);
  return bad;
}

std::string UsableDriveMap(const std::string& driveMap, std::vector<IgnoredDrive>& ignored) {
  KeepWorkingDirectory keep;
  struct Mapped {
    std::string Entry;
    int Drive = 0;
    std::string Folder;
  };
  std::vector<Mapped> kept;
  for (const std::string& entry : Split(driveMap, ';')) {
    if (entry.empty() || !DosInitHostWith(entry)) continue;
    Mapped m{entry, 0, ""};
    for (int d = 1; d <= 26 && m.Drive == 0; ++d)
      if (DosDriveKindOf(d) != DosDriveKind::None) m.Drive = d;
    m.Folder = DosDriveFolder(m.Drive);
    struct stat st;
    const bool found = stat(m.Folder.c_str(), &st) == 0;
    const int why = errno;
    if (!(found && S_ISDIR(st.st_mode)) && DosDriveKindOf(m.Drive) != DosDriveKind::Removable) {
      const std::string reason = found                             ? " is not a folder"
                                 : why == ENOENT || why == ENOTDIR ? " does not exist"
                                                                   : std::string(": ") + std::strerror(why);
      ignored.push_back({entry, m.Folder + reason});
      continue;
    }
    kept.push_back(m);
  }
  std::string map;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Mapped* later = nullptr;
    for (std::size_t j = i + 1; j < kept.size() && !later; ++j)
      if (kept[j].Drive == kept[i].Drive) later = &kept[j];
    if (later) {
      ignored.push_back({kept[i].Entry, std::string(1, char('A' + kept[i].Drive - 1)) + ": is mapped again, by \"" +
                                            later->Entry + "\""});
      continue;
    }
    if (!map.empty()) map += ';';
    map += kept[i].Entry;
  }
  return map;
}

std::string IgnoredDriveMessage(const IgnoredDrive& drive) {
  return "KSTRDRIVES entry \"" + drive.Entry + "\" is ignored: " + drive.Reason;
}

std::string CoveringDriveMap(const std::string& driveMap, const std::vector<std::string>& folders) {
  KeepWorkingDirectory keep;
  DosInitHostWith(driveMap);
  bool covered = true;
  // A folder is covered when the loaded map gives it a DOS path. Empty names, such as a working
  // directory that could not be read, are passed over.
  for (const std::string& folder : folders)
    if (!folder.empty() && HostToDosPath(folder).empty()) covered = false;
  if (covered) return driveMap;
  // Letters count from 1 for A:, so the search runs from Z: (26) down to C: (3). With Z: and Y:
  // taken it stops at 24 and adds "X=/:network".
  int letter = 26;
  while (letter > 3 && DosDriveKindOf(letter) != DosDriveKind::None) --letter;
  // D: to Z: all the user's own: his map stands, and the program says what it cannot reach.
  if (DosDriveKindOf(letter) != DosDriveKind::None) return driveMap;
  // An empty map stands for the default drives; they have to be spelled out here, since a map
  // holding just the new entry would replace them.
  std::string map = driveMap.empty() ? DosDriveMapText() : driveMap;
  if (!map.empty() && map.back() != ';') map += ';';
  return map + char('A' + letter - 1) + "=/:network";
}

bool ShortPathDriveMap(const std::string& driveMap, const std::vector<std::string>& folders, std::string& map,
                       DeepFolder& refused) {
  KeepWorkingDirectory keep;
  map = driveMap;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    DosInitHostWith(map);
    const std::string dos = HostToDosPath(folder);
    if (dos.size() <= DosMaxDirPath) continue;  // short, or outside every drive
    refused = {folder, dos, ""};
    // The drive map has no way to hold a semicolon in a folder's name.
    if (folder.find(';') != std::string::npos) {
      refused.Reason = "its name holds a \";\" that KSTRDRIVES cannot carry";
      return false;
    }
    int letter = 26;
    while (letter > 3 && DosDriveKindOf(letter) != DosDriveKind::None) --letter;
    if (DosDriveKindOf(letter) != DosDriveKind::None) {
      refused.Reason = "no drive letter from D: to Z: is free for it";
      return false;
    }
    struct KindWord {
      DosDriveKind Kind;
      const char* Word;
    };
    static constexpr KindWord KindWords[] = {
        {DosDriveKind::Fixed, "fixed"}, {DosDriveKind::Removable, "removable"}, {DosDriveKind::Network, "network"}};
    const DosDriveKind held = DosDriveKindOf(dos[0] - 'A' + 1);
    std::string kind = "fixed";
    for (const KindWord& k : KindWords)
      if (k.Kind == held) kind = k.Word;
    if (map.empty()) map = DosDriveMapText();
    if (!map.empty() && map.back() != ';') map += ';';
    // The kind is always said: a colon in the folder's name must not read as one.
    map += std::string(1, char('A' + letter - 1)) + "=" + folder + ":" + kind;
  }
  return true;
}

std::string DeepFolderMessage(const DeepFolder& folder) {
  return folder.Host + ": its DOS path " + folder.Dos + " is longer than " + std::to_string(DosMaxDirPath) +
         " characters, and " + folder.Reason + " (see KSTRDRIVES in kestrelon --help); nothing was started";
}

std::string UserDataFolder() {
  const char* data = getenv("XDG_DATA_HOME");
  // Relative values are to be ignored, as the base directory convention says.
  std::string base = data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  return base + "/kestrelon";
}

bool PrepareUserCopy(const std::string& installed, const std::string& userFolder, std::string& copy,
                     std::string& error) {
  copy = userFolder + "/KSTR.EXE";
  const std::string stampPath = userFolder + "/.installed";
  struct stat st;
  if (stat(installed.c_str(), &st) != 0) {
    error = installed + ": " + std::strerror(errno);
    return false;
  }
  const std::string identity = BuildIdentity(installed, st);
  std::string stamp, old;
  bool haveCopy = access(copy.c_str(), F_OK) == 0;
  bool haveStamp = ReadFile(stampPath, stamp);
  if (haveCopy && haveStamp && stamp.compare(0, identity.size(), identity) == 0) return true;

  std::string data;
  if (!ReadFile(installed, data)) {
    error = installed + ": cannot be read";
    return false;
  }
  if (!MakeFolders(userFolder)) {
    error = userFolder + ": " + std::strerror(errno);
    return false;
  }
  const std::string installedBlock = BlockDigest(data);
  mode_t mode = (st.st_mode & 0755) | 0700;
  if (haveCopy && ReadFile(copy, old)) {
    struct stat oldStat;
    if (stat(copy.c_str(), &oldStat) == 0) mode = oldStat.st_mode & 07777;
    // The block as the copy was made stands in the stamp; a different one was saved by the user.
    std::size_t recorded = stamp.find("block=");
    bool saved = !haveStamp || recorded == std::string::npos || stamp.compare(recorded + 6, 16, BlockDigest(old)) != 0;
    std::size_t from = 0, to = 0;
    if (saved && FindSettingsBlock(old, from) && FindSettingsBlock(data, to))
      data.replace(to, sizeof(SettingsBlock), old, from, sizeof(SettingsBlock));
  }
  if (!WriteFileAtomically(copy, data, mode)) {
    error = copy + ": " + std::strerror(errno);
    return false;
  }
  // The digest of the block as installed: a later build tells saved settings from defaults.
  std::string record = identity + "block=" + installedBlock + "\n";
  if (!WriteFileAtomically(stampPath, record, 0600)) {
    error = stampPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

namespace {

// The launcher's children other than the program: what the program started and left behind
// when it died (the launcher is their reaper), in the program's process group.
std::vector<pid_t> LeftChildren(pid_t group) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const pid_t self = getpid();
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid pgrp ...": the name may hold anything, up to the last ")".
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0;
    if (!(fields >> state >> ppid >> pgrp)) continue;
    if (ppid == self && pgrp == group && state != "Z") found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

void ReapChildren() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {}
}

// The program died without waiting for what it ran (an archiver that would go on writing, or
// deleting with "Move", over the user's next prompt): each is ended, and a second later killed.
void EndLeftChildren(pid_t group) {
  constexpr int Tries = 20;
  constexpr useconds_t Pause = 50 * 1000;
  for (int round = 0; round <= 2 * Tries; ++round) {
    ReapChildren();
    std::vector<pid_t> left = LeftChildren(group);
    if (left.empty()) return;
    const int sig = round < Tries ? SIGTERM : SIGKILL;
    for (pid_t pid : left) kill(pid, sig);
    usleep(Pause);
  }
  ReapChildren();
}

// What the program still held when it died: its own temporary files, removed here.
void RemoveHeldFilesOf(int channel) {
  std::istringstream list(HeldFilesListed(channel));
  for (std::string path; std::getline(list, path);) {
    struct stat st;
    if (!path.empty() && path[0] == '/' && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

}  // namespace

int RunProgramRestoringTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& givenEnv) {
  termios saved{};
  bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;

  // Whatever the program runs comes back to the launcher when the program dies, and the names
  // of the files it holds stand in a file of no name that it inherits.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int channel = memfd_create(HeldFilesChannelName, 0);
  std::vector<std::string> env;
  const std::string channelWord = std::string(HeldFilesVariable) + "=";
  for (const std::string& e : givenEnv)
    if (e.compare(0, channelWord.size(), channelWord) != 0) env.push_back(e);
  if (channel >= 0) env.push_back(channelWord + std::to_string(channel));

  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Keys that raise signals reach the whole group; the program decides about them, the
  // launcher waits for it.
  struct sigaction ignore {
  }, pass{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  pass.sa_handler = PassOn;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "kestrelon: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 126;
  }
  if (pid == 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "kestrelon: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(errno == ENOENT ? 127 : 126);
  }
  Child = pid;
  for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &pass, nullptr);
  // What the program ran and left to the launcher is reaped on the way.
  int status = 0;
  for (;;) {
    int any = 0;
    pid_t got = waitpid(-1, &any, 0);
    if (got == pid) {
      status = any;
      break;
    }
    if (got < 0 && errno != EINTR) break;
  }
  Child = 0;
  if (WIFSIGNALED(status)) EndLeftChildren(getpgrp());
  if (channel >= 0) {
    RemoveHeldFilesOf(channel);
    close(channel);
  }
  if (!WIFSIGNALED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;

  int sig = WTERMSIG(status);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    (void)!write(STDOUT_FILENO, TerminalResetBytes, std::strlen(TerminalResetBytes));
  }
  std::fprintf(stderr, "kestrelon: KSTR.EXE ended by signal %d (%s)\n", sig, strsignal(sig));
  return 128 + sig;
}
