// Host file helpers of the engine.
#include "arc_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace arc {

bool ReadUpTo(int fd, uint64_t offset, void* data, size_t size, size_t& got) {
  got = 0;
  auto* bytes = static_cast<uint8_t*>(data);
  while (got < size) {
    ssize_t n = pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAt(int fd, uint64_t offset, void* data, size_t size) {
  size_t got = 0;
  return ReadUpTo(fd, offset, data, size, got) && got == size;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CreateTempBeside(const std::string& target, TempFile& temp) {
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  temp.Path = name.data();
  temp.Fd = fd;
  return true;
}

bool FinishTemp(TempFile& temp, int64_t mtime) {
  if (temp.Fd < 0) return false;
  bool ok = true;
  if (mtime >= 0) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(mtime);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    futimens(temp.Fd, times);
  }
  if (close(temp.Fd) != 0) ok = false;
  temp.Fd = -1;
  return ok;
}

bool RenameTempOver(TempFile& temp, const std::string& target) {
  if (temp.Path.empty() || rename(temp.Path.c_str(), target.c_str()) != 0) return false;
  temp.Path.clear();
  return true;
}

void DiscardTemp(TempFile& temp) {
  if (temp.Fd >= 0) close(temp.Fd);
  temp.Fd = -1;
  if (!temp.Path.empty()) unlink(temp.Path.c_str());
  temp.Path.clear();
}

}  // namespace arc
