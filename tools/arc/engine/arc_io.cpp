// Host file helpers of the engine.
#include "arc_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace arc {

// Wraps the POSIX calls so that interrupted and partial transfers are carried on until done.
// ReadUpTo accepts an early end of file and reports the count in got, while ReadAt turns a short
// count into false. Reads take their own offset and leave the file position alone; WriteAll writes
// at the current position and advances it.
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
    // A write of zero bytes counts as a failure, or the loop might never end.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SetFileTime(int fd, int64_t mtime) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(mtime);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  futimens(fd, times);
}

}  // namespace arc
