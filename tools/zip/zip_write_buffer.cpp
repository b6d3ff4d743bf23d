/*
 * Collects archive writes in memory and puts them into the safe write's file in large pieces. The
 * held bytes are one unbroken stretch from heldAt; a write touching or inside it is merged, any
 * other flushes it first. Seeking only moves position, so the caller must flush before the commit.
 */
#include "zip/zip_write_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t HeldMost = 1 << 20;

bool WriteAt(SafeWrite& w, const uint8_t* data, size_t size, uint64_t at) {
  if (w.fd < 0 || w.failed) return false;
  while (size > 0) {
    ssize_t n = pwrite(w.fd, data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, yet callers report it, so a full disk is named.
      if (n == 0) errno = ENOSPC;
      w.failed = true;
      return false;
    }
    data += n;
    at += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void StartArchiveBuffer(ArchiveWriteBuffer& b, uint64_t at) {
  b.held.clear();
  b.heldAt = b.position = b.end = at;
}

bool FlushArchiveBuffer(SafeWrite& w, ArchiveWriteBuffer& b) {
  if (!b.held.empty() && !WriteAt(w, b.held.data(), b.held.size(), b.heldAt)) return false;
  b.held.clear();
  // The next stretch begins wherever the next write goes.
  b.heldAt = b.position;
  return true;
}

bool BufferArchiveBytes(SafeWrite& w, ArchiveWriteBuffer& b, const void* data, size_t size) {
  if (w.failed) return false;
  // A write away from what is held starts a new stretch.
  if (b.position < b.heldAt || b.position > b.heldAt + b.held.size()) {
    if (!FlushArchiveBuffer(w, b)) return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (b.held.empty() && size >= HeldMost) {
    if (!WriteAt(w, bytes, size, b.position)) return false;
  } else {
    const size_t at = static_cast<size_t>(b.position - b.heldAt);
    // Grows only: 12 bytes put at 14 into 100 held ones replace those and keep the rest.
    if (b.held.size() < at + size) b.held.resize(at + size);
    std::memcpy(b.held.data() + at, bytes, size);
  }
  b.position += size;
  if (b.position > b.end) b.end = b.position;
  if (b.held.empty()) b.heldAt = b.position;
  return b.held.size() < HeldMost || FlushArchiveBuffer(w, b);
}

bool SeekArchiveBuffer(ArchiveWriteBuffer& b, int64_t offset, int whence) {
  const int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(b.position)
                                            : static_cast<int64_t>(b.end);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
  // Checked before adding: from base 100, -100 gives 0 and -101 is refused.
  if (offset < -base) return false;
  b.position = static_cast<uint64_t>(base + offset);
  return true;
}
