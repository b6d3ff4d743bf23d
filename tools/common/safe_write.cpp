/*
 * Bytes collect in a mkstemp file in the target's own folder, and a rename then puts it in the
 * target's place. The order is begin, any number of writes, then commit or abandon, with the
 * SafeWrite object carrying the state between calls. Once fd is -1 and temp is empty, the
 * destructor has nothing to clean up.
 */
#include "common/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

mode_t CreationMode() {
  // umask can only be read by setting it, so the old mask goes back at once; a mask of 022 gives
  // 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

SafeWrite::~SafeWrite() {
  if (fd >= 0 || !temp.empty()) AbandonSafeWrite(*this);
}

bool BeginSafeWrite(SafeWrite& w, const std::string& hostTarget) {
  AbandonSafeWrite(w);
  w.target = hostTarget;
  w.failed = false;
  // A leading dot keeps the temporary file hidden in DOS listings.
  std::string pattern = FolderOf(hostTarget) + "/.kstr-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  w.fd = fd;
  w.temp = name.data();
  struct stat old;
  mode_t mode = stat(hostTarget.c_str(), &old) == 0 ? (old.st_mode & 07777) : CreationMode();
  // mkstemp creates the file as 0600, so the wanted mode must be set explicitly.
  fchmod(fd, mode);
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
  bool ok = fsync(w.fd) == 0;
  // close stands before "&& ok" so the descriptor is released even when fsync failed.
  ok = close(w.fd) == 0 && ok;
  w.fd = -1;
  if (ok) ok = rename(w.temp.c_str(), w.target.c_str()) == 0;
  if (!ok) {
    unlink(w.temp.c_str());
  }
  w.temp.clear();
  return ok;
}

void AbandonSafeWrite(SafeWrite& w) {
  if (w.fd >= 0) close(w.fd);
  w.fd = -1;
  if (!w.temp.empty()) unlink(w.temp.c_str());
  w.temp.clear();
}
