// Host file helpers of the engine: positioned reads and full writes. New files are written
// through SafeWrite (platform/host/safe_write.h), which puts them in place at once when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arc {

bool ReadUpTo(int fd, uint64_t offset, void* data, size_t size, size_t& got);
bool ReadAt(int fd, uint64_t offset, void* data, size_t size);  // all of it or false
bool WriteAll(int fd, const void* data, size_t size);

// Sets a file's modification (and access) time, in host seconds.
void SetFileTime(int fd, int64_t mtime);

}  // namespace arc
