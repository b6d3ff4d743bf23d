// The drive map, the current drive and the current directory of every drive.
// The current directories are kept in DOS form, as DOS keeps them in its directory table;
// each call resolves them on the host again.
#include "platform/host/dos_drives.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/host/cache_file.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_resolve.h"

namespace {

// The limit counts the drive as well: every check against it measures the full "C:\..." form, not
// the CurDir text, which is two characters shorter.
constexpr size_t MaxCurDirPath = DosMaxDirPath;

struct DriveSlot {
  DosDriveKind Kind = DosDriveKind::None;
  std::string Folder;      // as mapped, normalised, no trailing slash (except "/")
  std::string RealFolder;  // the same with symbolic links resolved (empty when absent)
  std::string CurDir;      // DOS form without the drive: "\" or "\WORK\SUB"
};

// Slot 0 is never mapped, so the 0 that DriveOfLetter gives for a non-letter fails DosDriveMapped
// like an unused drive.
std::array<DriveSlot, 27> Drives;  // index 1 = A ... 26 = Z
// Counted from 1 inside this code, while DosGetCurrentDrive and DosSelectDrive count from 0 and
// convert at the boundary.
int CurrentDrive = 3;              // 1 = A

struct KindName {
  const char* Name;
  DosDriveKind Kind;
};
// Read in both directions: AddDrive turns the word into a kind and DosDriveMapText writes it back,
// so a new kind needs its row here to survive the hand-over to a child.
constexpr KindName KindNames[] = {
    {"fixed", DosDriveKind::Fixed},
    {"removable", DosDriveKind::Removable},
    {"network", DosDriveKind::Network},
};

// Works on the text alone, so "." and ".." fold without asking the host. "/srv/data/" keeps its
// slash through lexically_normal, hence the trimming; the size test spares "/".
std::string NormalHostPath(const std::string& path) {
  std::string p = std::filesystem::path(path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string RealPathOf(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Empty pieces are kept, and empty text yields one empty piece, so callers must skip them.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

int DriveOfLetter(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 0;
}

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// One "X=/folder[:kind]" entry; false when malformed.
bool AddDrive(const std::string& entry) {
  if (entry.size() < 3 || entry[1] != '=') return false;
  int drive = DriveOfLetter(entry[0]);
  std::string folder = entry.substr(2);
  DosDriveKind kind = DosDriveKind::Fixed;
  // Only the last colon can introduce a kind: "/a:b:fixed" is the folder "/a:b", while "/a:b"
  // alone is refused because "b" is no kind.
  size_t colon = folder.rfind(':');
  if (colon != std::string::npos) {
    std::string word = folder.substr(colon + 1);
    bool known = false;
    for (const KindName& k : KindNames)
      if (word == k.Name) {
        kind = k.Kind;
        known = true;
      }
    if (!known) return false;
    folder.erase(colon);
  }
  // All checks come before the slot is touched, so a malformed entry leaves an earlier mapping of
  // that letter intact. A well-formed repeat replaces it.
  if (drive == 0 || folder.empty() || folder[0] != '/') return false;
  DriveSlot& slot = Drives[drive];
  slot.Kind = kind;
  slot.Folder = NormalHostPath(folder);
  slot.RealFolder = RealPathOf(slot.Folder);
  slot.CurDir = "\\";
  return true;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the host working directory on the DOS current directory, so relative host paths
// and host programs started from here see the same folder.
void FollowOnHost() {
  // A failure here is ignored: the host directory then stays where it was, while the DOS state
  // keeps its new value.
  std::string host;
  if (DosToHostPath(".", host, true) == DosOk) (void)!chdir(host.c_str());
}

// The drive and its folder form that hold a normalised absolute host path: longest prefix.
int DriveOfHostPath(const std::string& path, size_t& prefix) {
  int best = 0;
  prefix = 0;
  for (int d = 1; d <= 26; ++d) {
    if (Drives[d].Kind == DosDriveKind::None) continue;
    // Both forms are tried because a host path may come spelled through the link or already
    // resolved; RealFolder is empty when the folder was absent at mapping time.
    for (const std::string* f : {&Drives[d].Folder, &Drives[d].RealFolder}) {
      if (f->empty()) continue;
      // The slash test stops "/home/anna" from counting as inside "/home/ann". "/" needs its own
      // case, since it already ends in the slash the test looks for.
      bool inside = *f == "/" || path == *f || (path.compare(0, f->size(), *f) == 0 && path[f->size()] == '/');
      size_t len = *f == "/" ? 1 : f->size();
      // With C=/home/ann and Z=/, the path "/home/ann/work" matches 9 characters on C and 1 on Z,
      // so C wins. On equal lengths the lower letter stays.
      if (inside && (best == 0 || len > prefix)) {
        best = d;
        prefix = len;
      }
    }
  }
  return best;
}

std::string HostToDosPathNormal(const std::string& path) {
  size_t prefix = 0;
  int drive = DriveOfHostPath(path, prefix);
  if (drive == 0) return {};
  std::string dos = std::string(1, char('A' + drive - 1)) + ":\\";
  std::string dir = path.substr(0, prefix);
  std::string rest = path.substr(prefix);
  bool first = true;
  // The DOS name of a component is looked up in its own host folder, so dir grows by the host name
  // while dos grows by the DOS name. For "/home/ann/work/x" on C=/home/ann, the rest "/work/x"
  // splits into "", "work" and "x", and the empty piece is skipped.
  for (const std::string& comp : Split(rest, '/')) {
    if (comp.empty()) continue;
    if (!first) dos += '\\';
    dos += DosNameOfHost(dir, comp);
    dir = JoinHost(dir, comp);
    first = false;
  }
  return dos;
}

}  // namespace

bool DosDriveMapped(int drive) { return drive >= 1 && drive <= 26 && Drives[drive].Kind != DosDriveKind::None; }

int DosCurrentDriveNumber() { return CurrentDrive; }

DosDriveKind DosDriveKindOf(int drive) { return DosDriveMapped(drive) ? Drives[drive].Kind : DosDriveKind::None; }

std::string DosDriveFolder(int drive) { return DosDriveMapped(drive) ? Drives[drive].Folder : std::string(); }

std::string DosDriveCatalogFile(int drive) {
  if (!DosDriveMapped(drive)) return {};
  static constexpr char Hex[] = "0123456789ABCDEF";
  static constexpr std::string_view Suffix = ".KSTRDIR.CAT";
  static constexpr size_t NameMax = 255;
  const std::string& folder = Drives[drive].Folder;
  std::string name = std::string(1, char('A' + drive - 1)) + "=";
  // The byte must be unsigned: a negative char would be out of range for isalnum and would index
  // Hex wrongly.
  for (unsigned char c : folder) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      name += char(c);
    } else {
      name += '%';
      name += Hex[c >> 4];
      name += Hex[c & 15];
    }
  }
  if (name.size() + Suffix.size() > NameMax) {
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over the whole folder
    for (unsigned char c : folder) digest = (digest ^ c) * 1099511628211ull;
    std::string tail = "~";
    for (int shift = 60; shift >= 0; shift -= 4) tail += Hex[(digest >> shift) & 15];
    // The suffix takes 12 characters and the tail 17 ("~" and 16 hex digits), so 226 remain and
    // the whole name is exactly 255. A "~" in a folder is written %7E, so a shortened name cannot
    // equal a fully written one.
    name.resize(NameMax - Suffix.size() - tail.size());
    name += tail;
  }
  return CacheFolder() + "/" + name + std::string(Suffix);
}

bool DosInitHostWith(const std::string& driveMap, const std::string& dirs, char currentDrive) {
  Drives = {};
  bool ok = true;
  if (driveMap.empty()) {
    AddDrive("C=" + HomeFolder());
    AddDrive("Z=/:network");
  } else {
    for (const std::string& entry : Split(driveMap, ';'))
      if (!entry.empty() && !AddDrive(entry)) ok = false;
  }
  // Zero means "not chosen yet" and ends both loops once a drive is found. C and above are
  // preferred: a map of A and D starts on D, a map of only A on A.
  CurrentDrive = 0;
  for (int d = 1; d <= 26 && CurrentDrive == 0; ++d)
    if (DosDriveMapped(d) && d >= 3) CurrentDrive = d;
  for (int d = 1; d <= 26 && CurrentDrive == 0; ++d)
    if (DosDriveMapped(d)) CurrentDrive = d;
  // With no drive mapped, the number goes back to a valid index and the host working directory is
  // left alone.
  if (CurrentDrive == 0) {
    CurrentDrive = 3;
    return false;
  }

  // Remembers which drives got their directory from the parent, so that the host working directory
  // does not overwrite it below.
  std::array<bool, 27> handed{};
  for (const std::string& entry : Split(dirs, ';')) {
    // Only rooted entries are taken, so the result does not depend on the order in which the
    // directories are restored. An entry whose folder is gone leaves its drive at the root.
    if (entry.size() < 3 || entry[1] != ':' || entry[2] != '\\') continue;
    int drive = DriveOfLetter(entry[0]);
    if (!DosDriveMapped(drive) || entry.size() > MaxCurDirPath) continue;
    std::string host;
    if (DosToHostPath(entry, host, true) == DosOk && IsDirectory(host)) {
      Drives[drive].CurDir = entry.substr(2);
      handed[drive] = true;
    }
  }
  int drive = DriveOfLetter(currentDrive);
  if (DosDriveMapped(drive)) {
    CurrentDrive = drive;
  } else {
    // No parent told us: start where the host working directory is, as a DOS program
    // starts in the directory it was run from.
    char cwd[PATH_MAX];
    // This must read the host directory before FollowOnHost changes it. Outside every drive, the
    // default drive chosen above stands.
    std::string dos = getcwd(cwd, sizeof cwd) ? HostToDosPath(cwd) : std::string();
    if (!dos.empty()) {
      CurrentDrive = DriveOfLetter(dos[0]);
      // A directory too deep for DOS still selects its drive, which then starts at its root.
      if (!handed[CurrentDrive] && dos.size() <= MaxCurDirPath) Drives[CurrentDrive].CurDir = dos.substr(2);
    }
  }
  FollowOnHost();
  return ok;
}

bool DosInitHost() {
  const char* map = getenv("KSTRDRIVES");
  const char* dirs = getenv("KSTRDOSDIRS");
  const char* drive = getenv("KSTRDOSDRIVE");
  return DosInitHostWith(map ? map : "", dirs ? dirs : "", drive ? drive[0] : 0);
}

std::string HostToDosPath(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  std::string path = hostPath;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return {};
    path = std::string(cwd) + "/" + path;
  }
  path = NormalHostPath(path);
  std::string dos = HostToDosPathNormal(path);
  if (!dos.empty()) return dos;
  // Reached through a symbolic link: try where it really is.
  std::string real = RealPathOf(path);
  // When the real path equals the one just tried, a second search would fail the same way; a path
  // that does not exist has no real path to try.
  return real.empty() || real == path ? std::string() : HostToDosPathNormal(real);
}

std::string CurrentDosPath(const std::string& hostPath) {
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link whose target is missing still counts as
  // present.
  if (hostPath.empty() || lstat(hostPath.c_str(), &st) != 0) return {};
  return HostToDosPath(hostPath);
}

uint16_t DosGetCurDir(int drive, std::string& dir) {
  if (drive == 0) drive = CurrentDrive;
  if (!DosDriveMapped(drive)) return DosErrInvalidDrive;
  // CurDir begins with its backslash, so joining needs no separator: "C:" and "\" give "C:\". On
  // error dir is left untouched.
  dir = std::string(1, char('A' + drive - 1)) + ":" + Drives[drive].CurDir;
  return DosOk;
}

std::string DosCurDirOf(int drive) {
  std::string dir;
  return DosGetCurDir(drive, dir) == DosOk ? dir : std::string();
}

uint16_t DosChDir(const std::string& dosPath) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  // A missing last component is reported as file not found by the resolver, but for a directory
  // change it is a missing path. Each later check runs only while no error is set, so the first
  // failure decides the result.
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err == DosOk && !IsDirectory(r.HostPath)) err = DosErrPathNotFound;
  if (err == DosOk && r.FullPath.size() > MaxCurDirPath) err = DosErrPathNotFound;
  if (err == DosOk) {
    Drives[r.Drive].CurDir = r.FullPath.substr(2);
    // Changing the directory of another drive must not move the host directory, which belongs to
    // the current drive.
    if (r.Drive == CurrentDrive) FollowOnHost();
  }
  DosSetIoResult(err);
  return err;
}

int DosGetCurrentDrive() { return CurrentDrive - 1; }

int DosSelectDrive(int drive) {
  if (DosDriveMapped(drive + 1)) {
    CurrentDrive = drive + 1;
    FollowOnHost();
  }
  return 26;
}

// Writes the map in the form AddDrive reads, such as "C=/home/ann;Z=/:network". The folder goes
// out as mapped, not with links resolved, so the reader resolves them again.
std::string DosDriveMapText() {
  std::string text;
  for (int d = 1; d <= 26; ++d) {
    if (!DosDriveMapped(d)) continue;
    if (!text.empty()) text += ';';
    text += std::string(1, char('A' + d - 1)) + "=" + Drives[d].Folder;
    // A folder with a colon in its name needs its kind said, or the colon would read as one.
    const bool sayKind = Drives[d].Kind != DosDriveKind::Fixed || Drives[d].Folder.find(':') != std::string::npos;
    for (const KindName& k : KindNames)
      if (k.Kind == Drives[d].Kind && sayKind) text += std::string(":") + k.Name;
  }
  return text;
}

// Drives at their root are listed too, as "D:\". DosInitHostWith then marks them as handed over,
// and the reader's host directory cannot replace them.
std::string DosCurDirsText() {
  std::string text;
  for (int d = 1; d <= 26; ++d) {
    if (!DosDriveMapped(d)) continue;
    if (!text.empty()) text += ';';
    text += DosCurDirOf(d);
  }
  return text;
}
