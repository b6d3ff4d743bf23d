#include "platform/host/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "platform/host/dos_names.h"

namespace {

constexpr char TempPrefix[] = ".kstr-";
bool NamedOnly = false;
void (*BetweenNames)() = nullptr;

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

mode_t CreationMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

// The host a temporary name belongs to: eight hex digits of a hash of the host's name, so
// that on a folder that several hosts share none removes another's live file.
std::string HostTagOf(const std::string& host) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : host) hash = (hash ^ c) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

std::string TestHostName;  // set by tests: the host this process takes itself to run on

// A copy, not a reference: writers on several threads ask for it at once.
std::string HostTag() {
  static const std::string real = [] {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    return HostTagOf(name);
  }();
  return TestHostName.empty() ? real : HostTagOf(TestHostName);
}

// ".kstr-<pid>-<host tag>-": the start of this process's temporary names.
std::string OwnPrefix() { return TempPrefix + std::to_string(getpid()) + "-" + HostTag() + "-"; }

// The process a temporary name belongs to: ".kstr-<pid>-<host tag>-" and six more characters,
// or the older ".kstr-<pid>-" and six, which says no host; 0 for any other name.
pid_t OwnerOfTemp(const char* name, std::string& hostTag) {
  size_t prefix = sizeof TempPrefix - 1;
  if (std::strncmp(name, TempPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  long pid = std::strtol(name + prefix, &end, 10);
  if (end == name + prefix || *end != '-' || pid <= 0) return 0;
  const char* rest = end + 1;
  hostTag.clear();
  if (std::strlen(rest) == 8 + 1 + 6 && rest[8] == '-') {
    hostTag.assign(rest, 8);
    if (hostTag.find_first_not_of("0123456789abcdef") != std::string::npos) return 0;
  } else if (std::strlen(rest) != 6) {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) {
  int saved = errno;
  bool gone = kill(pid, 0) != 0 && errno == ESRCH;
  errno = saved;
  return gone;
}

// A device, a pipe or a socket: writing there is no file of the user's to replace, and a rename
// over it would put a file where the system expects the device.
bool IsSpecial(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); }

// The target is (or has become) something a rename must not replace; errno says so.
bool RefusedTarget(const std::string& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || !IsSpecial(st.st_mode)) return false;
  errno = EPERM;
  return true;
}

// Removes the temporary files that killed processes left in a folder. Once per folder and
// process: a folder is read whole only the first time this process writes into it.
void SweepFolder(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!swept.insert(folder).second) return;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* d = readdir(dir))
    if (IsLeftoverTemp(d->d_name)) stale.emplace_back(d->d_name);
  for (const std::string& name : stale) {
    DosNamesEdit edit;  // the kept listing learns of it
    BeginDosNamesEdit(edit, folder);
    bool gone = unlinkat(dirfd(dir), name.c_str(), 0) == 0;
    EndDosNamesEdit(edit, gone ? name : std::string(), {});
  }
  closedir(dir);
}

// A free temporary name in the folder for this process: ".kstr-<pid>-" and six random
// characters.
std::string TempName() {
  static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random(std::random_device{}());
  std::string name = OwnPrefix();
  for (int i = 0; i < 6; ++i) name += Chars[random() % (sizeof Chars - 1)];
  return name;
}

// This process's /proc/self/fd, opened once (and again in a forked child, whose own the
// parent's is not); -1 where it cannot be opened, -2 before it is first needed.
std::atomic<int> ProcFds{-2};

int OwnProcFds() {
  int fd = ProcFds.load(std::memory_order_acquire);
  if (fd != -2) return fd;
  static const bool hooked = pthread_atfork(nullptr, nullptr, [] {
                               if (int inherited = ProcFds.exchange(-2); inherited >= 0) close(inherited);
                             }) == 0;
  (void)hooked;
  int opened = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (ProcFds.compare_exchange_strong(fd, opened, std::memory_order_acq_rel)) return opened;
  if (opened >= 0) close(opened);  // another thread opened it first
  return fd;
}

// Gives the unnamed file a name (through /proc: linking by the descriptor itself needs a
// privilege), relative to dirFd (AT_FDCWD: path is whole).
bool LinkUnnamed(int fd, int dirFd, const char* path) {
  const std::string number = std::to_string(fd);
  if (const int procFds = OwnProcFds(); procFds >= 0)
    return linkat(procFds, number.c_str(), dirFd, path, AT_SYMLINK_FOLLOW) == 0;
  const std::string proc = "/proc/self/fd/" + number;
  return linkat(AT_FDCWD, proc.c_str(), dirFd, path, AT_SYMLINK_FOLLOW) == 0;
}
bool LinkUnnamed(int fd, const std::string& path) { return LinkUnnamed(fd, AT_FDCWD, path.c_str()); }

// The file a symbolic link leads to, through a chain of links (a relative one from its own
// folder); the path itself when it is no link. A loop leaves the path as it is.
std::string LinkedFile(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char to[4096];
    ssize_t n = readlink(current.c_str(), to, sizeof to);
    if (n <= 0 || size_t(n) >= sizeof to) return path;
    std::string next(to, size_t(n));
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  return path;
}

// The owner and group of the replaced file where this process may give them, else its group
// alone; false when neither: the new file is then this process's, as any file it makes.
bool KeepOwner(int fd, const struct stat& old) {
  return fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

bool SyncNeeded(const SafeWrite& w, bool replacing) { return w.sync == SafeWriteSync::Always || replacing; }

bool TargetExists(const SafeWrite& w) {
  struct stat st;
  if (w.folderFd >= 0) return fstatat(w.folderFd, NameOf(w.target).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  return lstat(w.target.c_str(), &st) == 0;
}

// The folder descriptor a write may use: the caller's, unless a link is followed.
int FolderFdOf(const SafeWrite& w) { return w.followLink ? -1 : w.folderFd; }

}  // namespace

SafeWrite::SafeWrite(SafeWrite&& other) noexcept
    : target(std::move(other.target)),
      temp(std::move(other.temp)),
      fd(other.fd),
      failed(other.failed),
      existed(other.existed),
      sync(other.sync),
      followLink(other.followLink),
      folderFd(other.folderFd),
      replaceCameSince(other.replaceCameSince) {
  other.fd = -1;
  other.temp.clear();
}

SafeWrite& SafeWrite::operator=(SafeWrite&& other) noexcept {
  if (this != &other) {
    AbandonSafeWrite(*this);
    target = std::move(other.target);
    temp = std::move(other.temp);
    fd = other.fd;
    failed = other.failed;
    existed = other.existed;
    sync = other.sync;
    followLink = other.followLink;
    folderFd = other.folderFd;
    replaceCameSince = other.replaceCameSince;
    other.fd = -1;
    other.temp.clear();
  }
  return *this;
}

SafeWrite::~SafeWrite() {
  if (fd >= 0 || !temp.empty()) AbandonSafeWrite(*this);
}

bool BeginSafeWrite(SafeWrite& w, const std::string& hostTarget, SafeWriteTarget known) {
  AbandonSafeWrite(w);
  w.target = w.followLink ? LinkedFile(hostTarget) : hostTarget;
  w.failed = false;
  std::string folder = FolderOf(w.target);
  SweepFolder(folder);
  // What is there: a followed link's file; else the name itself, so that a link in the way lends
  // neither the owner nor the mode of the file it leads to (maybe someone else's) to what
  // replaces it.
  const int folderFd = FolderFdOf(w);
  struct stat old;
  w.existed = known == SafeWriteTarget::Look &&
              (w.followLink    ? stat(w.target.c_str(), &old)
               : folderFd >= 0 ? fstatat(folderFd, NameOf(w.target).c_str(), &old, AT_SYMLINK_NOFOLLOW)
                               : lstat(w.target.c_str(), &old)) == 0;
  const bool keepsOwnerAndMode = w.existed && S_ISREG(old.st_mode);
  if (w.existed && IsSpecial(old.st_mode)) {
    errno = EPERM;
    return false;
  }
  // An unnamed file is named through /proc later: without it, names from the start. It is
  // made with the mode a new file gets here, as no one sees it before it is complete.
  static const bool CanName = access("/proc/self/fd", F_OK) == 0;
  bool named = NamedOnly || !CanName;
  int fd = named           ? -1
           : folderFd >= 0 ? openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)
                           : open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (named || (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
    // No unnamed files here: a name that says whose it is.
    std::string pattern = folder + "/" + OwnPrefix() + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    DosNamesEdit edit;
    BeginDosNamesEdit(edit, folder);
    fd = mkostemp(name.data(), O_CLOEXEC);
    EndDosNamesEdit(edit, {}, fd >= 0 ? NameOf(name.data()) : std::string());
    if (fd >= 0) w.temp = name.data();
  }
  if (fd < 0) return false;
  w.fd = fd;
  if (keepsOwnerAndMode) {
    KeepOwner(fd, old);  // first: a change of owner clears the set-id bits the mode gives back
    fchmod(fd, old.st_mode & 07777);
  } else if (!w.temp.empty()) {
    fchmod(fd, CreationMode());  // mkostemp made it private
  }
  return true;
}

bool SafeWriteBytes(SafeWrite& w, const void* data, size_t size) {
  if (w.fd < 0 || w.failed) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(w.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      w.failed = true;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CommitSafeWrite(SafeWrite& w) {
  if (w.fd < 0 || w.failed) {
    AbandonSafeWrite(w);
    return false;
  }
  // A target missing at the start is not looked for again: the link finds one that came since.
  bool replacing = (w.existed || !w.temp.empty()) && TargetExists(w);
  bool ok = !SyncNeeded(w, replacing) || fsync(w.fd) == 0;
  std::string folder = FolderOf(w.target), name = NameOf(w.target);
  DosNamesEdit edit;
  if (ok && w.temp.empty()) {
    BeginDosNamesEdit(edit, folder);
    // A new target takes the name directly; an existing one is replaced through a name of
    // our own, since a link cannot replace.
    const int folderFd = FolderFdOf(w);
    bool linked =
        !replacing && (folderFd >= 0 ? LinkUnnamed(w.fd, folderFd, name.c_str()) : LinkUnnamed(w.fd, w.target));
    // A target that came since is replaced after all, synced as any replaced one is.
    bool cameSince = !linked && !replacing && errno == EEXIST;
    if (cameSince && !w.replaceCameSince) {
      EndDosNamesEdit(edit, {}, {});
      AbandonSafeWrite(w);
      errno = EEXIST;
      return false;
    }
    if (cameSince && !SyncNeeded(w, false) && fsync(w.fd) != 0) cameSince = false;
    if (cameSince || (!linked && replacing)) {
      std::string temp;
      for (int tries = 0; tries < 100 && !linked; ++tries) {
        temp = folder + "/" + TempName();
        linked = LinkUnnamed(w.fd, temp);
        if (!linked && errno != EEXIST) break;
      }
      if (linked && BetweenNames) BetweenNames();
      if (linked && (RefusedTarget(w.target) || rename(temp.c_str(), w.target.c_str()) != 0)) {
        int err = errno;
        unlink(temp.c_str());
        errno = err;
        linked = false;
      }
      replacing = true;
    }
    ok = linked;
    EndDosNamesEdit(edit, {}, ok && !replacing ? name : std::string());
  }
  int err = errno;
  if (close(w.fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  w.fd = -1;
  if (!w.temp.empty()) {
    BeginDosNamesEdit(edit, folder);
    if (ok) ok = !RefusedTarget(w.target) && rename(w.temp.c_str(), w.target.c_str()) == 0;
    err = ok ? err : errno;
    if (!ok) unlink(w.temp.c_str());
    EndDosNamesEdit(edit, NameOf(w.temp), ok && !replacing ? name : std::string());
    w.temp.clear();
  }
  errno = err;
  return ok;
}

void AbandonSafeWrite(SafeWrite& w) {
  if (w.fd >= 0) close(w.fd);
  w.fd = -1;
  if (!w.temp.empty()) {
    DosNamesEdit edit;
    BeginDosNamesEdit(edit, FolderOf(w.temp));
    bool gone = unlink(w.temp.c_str()) == 0;
    EndDosNamesEdit(edit, gone ? NameOf(w.temp) : std::string(), {});
  }
  w.temp.clear();
}

int OpenScratchFile() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && *env ? env : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/" + OwnPrefix() + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.data());
  return fd;
}

bool IsLeftoverTemp(const char* name) {
  std::string hostTag;
  pid_t owner = OwnerOfTemp(name, hostTag);
  // A name without a host part is taken as this host's: the older form, or a folder only
  // this host writes into.
  if (owner == 0 || (!hostTag.empty() && hostTag != HostTag())) return false;
  return owner != getpid() && ProcessGone(owner);
}

void SafeWriteHostName(const char* name) { TestHostName = name ? name : ""; }

const char* SpecialFileKind(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !IsSpecial(st.st_mode)) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

void SafeWriteNamedTempsOnly(bool on) { NamedOnly = on; }

void SafeWriteBetweenNames(void (*hook)()) { BetweenNames = hook; }
