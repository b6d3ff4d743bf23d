// Host file helpers of the engine: positioned reads, full writes, and temporary files made
// beside their target so that a rename puts them in place atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arc {

bool ReadUpTo(int fd, uint64_t offset, void* data, size_t size, size_t& got);
bool ReadAt(int fd, uint64_t offset, void* data, size_t size);  // all of it or false
bool WriteAll(int fd, const void* data, size_t size);

struct TempFile {
  std::string Path;  // empty once renamed or discarded
  int Fd = -1;
};
// A new file in the target's folder, with the permission bits a new file would get (or the
// existing target's).
bool CreateTempBeside(const std::string& target, TempFile& temp);
// Flushes and closes; sets the modification time when mtime >= 0.
bool FinishTemp(TempFile& temp, int64_t mtime);
bool RenameTempOver(TempFile& temp, const std::string& target);
// Closes and removes what is left of the temporary file.
void DiscardTemp(TempFile& temp);

}  // namespace arc
