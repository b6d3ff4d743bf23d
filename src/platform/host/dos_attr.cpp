// DOS attributes of host files. What the host mode holds (folder, read-only) comes from the
// mode; what it cannot hold (hidden, system, a cleared archive bit) is kept in the extended
// attribute user.DOSATTRIB, as "0x%x" text. A cleared archive bit is trusted only while the
// file's modification time is the one noted when it was cleared: a file changed on the host
// since then must be archived again.
#include "platform/host/dos_attr.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/host/dos_attr_store.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_resolve.h"

namespace {

constexpr const char* AttrName = "user.DOSATTRIB";
constexpr const char* StampName = "user.KSTRARCTIME";  // mtime when the archive bit was cleared
constexpr uint8_t StoredBits = DosAttrHidden | DosAttrSystem | DosAttrArchive;

std::string StampText(const timespec& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%" PRId64 ".%09ld", int64_t(t.tv_sec), long(t.tv_nsec));
  return buf;
}

// Reads a small text attribute; empty when absent or unsupported.
std::string ReadText(const std::string& path, int fd, const char* name) {
  char buf[64];
  ssize_t n = fd >= 0 ? fgetxattr(fd, name, buf, sizeof buf - 1) : getxattr(path.c_str(), name, buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

int WriteText(const std::string& path, int fd, const char* name, const std::string& value) {
  int r = fd >= 0 ? fsetxattr(fd, name, value.data(), value.size(), 0)
                  : setxattr(path.c_str(), name, value.data(), value.size(), 0);
  return r == 0 ? 0 : errno;
}

void RemoveText(const std::string& path, int fd, const char* name) {
  if (fd >= 0)
    fremovexattr(fd, name);
  else
    removexattr(path.c_str(), name);
}

// The stored DOS attribute byte; false when none is stored.
bool ReadStored(const std::string& path, int fd, uint8_t& attr) {
  std::string text = ReadText(path, fd, AttrName);
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str()) return false;
  attr = uint8_t(v);
  return true;
}

bool NoWriteBits(const struct stat& st) { return (st.st_mode & 0222) == 0; }

uint8_t AttrFromStat(const std::string& path, const struct stat& st, bool dotName) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr = DosAttrDirectory;  // no read-only for folders: DOS folders carry none
  else if (S_ISREG(st.st_mode))
    attr = DosAttrArchive;
  else
    attr = DosAttrSystem;  // sockets, devices, fifos, broken links
  // A file on a read-only file system is not read-only itself: its disk is write-protected,
  // which DOS reports when a write is tried.
  if (S_ISREG(st.st_mode) && (NoWriteBits(st) || (access(path.c_str(), W_OK) != 0 && errno != EROFS)))
    attr |= DosAttrReadOnly;
  if (dotName) attr |= DosAttrHidden;
  uint8_t stored = 0;
  if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && ReadStored(path, -1, stored)) {
    attr |= stored & (DosAttrHidden | DosAttrSystem);
    if (S_ISDIR(st.st_mode)) {
      attr |= stored & DosAttrArchive;
    } else if (!(stored & DosAttrArchive)) {
      std::string stamp = ReadText(path, -1, StampName);
      if (stamp.empty() || stamp == StampText(st.st_mtim)) attr &= uint8_t(~DosAttrArchive);
    }
  }
  return attr;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint8_t HostDosAttrOf(const std::string& hostPath, const std::string& hostName) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 && lstat(hostPath.c_str(), &st) != 0) return 0;
  return HostDosAttrOf(hostPath, hostName, st);
}

uint8_t HostDosAttrOf(const std::string& hostPath, const std::string& hostName, struct stat st) {
  if (S_ISLNK(st.st_mode)) st.st_mode = S_IFSOCK;  // a link to nothing: nothing to open
  return AttrFromStat(hostPath, st, !hostName.empty() && hostName[0] == '.');
}

uint16_t HostGetDosAttr(const std::string& hostPath, uint8_t& attr) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  attr = HostDosAttrOf(hostPath, LastComponent(hostPath));
  return DosOk;
}

// Writes (or removes) the stored bits of a file or folder.
uint16_t WriteStoredBits(const std::string& hostPath, const struct stat& st, uint8_t keep) {
  // The plain state (archive set on a file, nothing else) needs nothing stored.
  bool plain = S_ISDIR(st.st_mode) ? keep == 0 : keep == DosAttrArchive;
  if (plain) {
    RemoveText(hostPath, -1, AttrName);
    RemoveText(hostPath, -1, StampName);
    return DosOk;
  }
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", unsigned(keep));
  int e = WriteText(hostPath, -1, AttrName, text);
  // Without extended attributes DOS-only bits cannot be kept; DOS reports success all the
  // same, and the archive bit reads as set from then on.
  if (e == ENOTSUP) return DosOk;
  if (e != 0) return DosErrorFromErrno(e);
  if (S_ISREG(st.st_mode) && !(keep & DosAttrArchive))
    WriteText(hostPath, -1, StampName, StampText(st.st_mtim));
  else
    RemoveText(hostPath, -1, StampName);
  return DosOk;
}

uint16_t HostSetDosAttr(const std::string& hostPath, uint8_t attr) {
  if (attr & ~(DosAttrReadOnly | StoredBits)) return DosErrAccessDenied;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return WriteStoredBits(hostPath, st, attr & StoredBits);
  mode_t current = st.st_mode & 07777, target = current;
  if (attr & DosAttrReadOnly) {
    target &= mode_t(~0222);
  } else if (NoWriteBits(st)) {
    mode_t mask = umask(0);
    umask(mask);
    target |= (0222 & ~mask) | S_IWUSR;
  }
  // User extended attributes need write permission, and DOS changes the bits of a read-only
  // file all the same (a backup clears its archive bit): the owner's file is made writable
  // while they are written.
  bool opened = !(current & S_IWUSR) && (st.st_uid == geteuid() || geteuid() == 0);
  if (opened && chmod(hostPath.c_str(), current | S_IWUSR) != 0) return DosErrorFromErrno(errno);
  uint16_t err = WriteStoredBits(hostPath, st, attr & StoredBits);
  if ((opened || target != current) && chmod(hostPath.c_str(), target) != 0 && err == DosOk)
    err = DosErrorFromErrno(errno);
  return err;
}

bool HostKeepsDosAttr(const std::string& hostPath) {
  char buf[1];
  if (getxattr(hostPath.c_str(), AttrName, buf, 0) >= 0) return true;
  if (errno != ENODATA) return false;
  // Reading an absent attribute succeeds on file systems that cannot store one either:
  // prove it by writing.
  if (setxattr(hostPath.c_str(), "user.KSTRPROBE", "1", 1, 0) != 0) return false;
  removexattr(hostPath.c_str(), "user.KSTRPROBE");
  return true;
}

void HostKeepArchiveStamp(int fd, const timespec& before, const timespec& after) {
  if (ReadText("", fd, StampName) == StampText(before)) WriteText("", fd, StampName, StampText(after));
}

uint16_t DosGetAttr(const std::string& dosPath, uint8_t& attr) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err == DosOk && r.IsRoot) err = DosErrFileNotFound;  // DOS has no attributes for a root
  if (err == DosOk) err = HostGetDosAttr(r.HostPath, attr);
  return err;
}

uint16_t DosSetAttr(const std::string& dosPath, uint8_t attr) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err == DosOk && r.IsRoot) err = DosErrFileNotFound;
  if (err == DosOk && r.IsDevice) err = DosErrAccessDenied;
  if (err == DosOk) err = HostSetDosAttr(r.HostPath, attr);
  return err;
}
