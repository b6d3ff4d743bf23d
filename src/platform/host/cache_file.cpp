/*
 * Finds the user's cache folder and reads or replaces whole files in it. A read fills the caller's
 * buffer directly and reports how far it got. A replacement first makes the missing parent
 * folders, then passes the bytes through a SafeWrite, which is committed only after they were all
 * accepted and is abandoned otherwise.
 */
#include "platform/host/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/safe_write.h"

namespace {

// The folders on the way to the file, as the cache folder's rules ask: private to the user.
bool MakeFoldersOf(const std::string& path) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/kestrelon";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.cache/kestrelon";
}

CacheRead ReadCacheFile(const std::string& hostPath, void* data, std::size_t size, std::size_t& done) {
  done = 0;
  // Without O_NONBLOCK, opening a FIFO here would wait for a writer; the fstat test below then
  // turns away whatever is not a regular file.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return CacheRead::Missing;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return CacheRead::Missing;
  }
  bool ok = true;
  while (done < size) {
    const ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // End of file also stops the loop, so a short file gives Read with done below size.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return ok ? CacheRead::Read : CacheRead::Failed;
}

bool ReplaceCacheFile(const std::string& hostPath, const void* data, std::size_t size) {
  if (!MakeFoldersOf(hostPath)) return false;
  SafeWrite w;
  if (!BeginSafeWrite(w, hostPath)) return false;
  if (!SafeWriteBytes(w, data, size)) {
    AbandonSafeWrite(w);
    return false;
  }
  return CommitSafeWrite(w);
}
