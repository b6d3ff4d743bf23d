// The new archive's bytes on their way to its safe write. libzip writes a member's local
// header, its data in pieces, then goes back to fill in the header's sizes and CRC, asking
// where it is before and after: held here and written in large pieces at their own offsets,
// a member costs no system call of its own, and going back within what is held none either.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/safe_write.h"

struct ArchiveWriteBuffer {
  std::vector<uint8_t> held;  // bytes from heldAt on, not yet in the file
  uint64_t heldAt = 0;
  uint64_t position = 0;  // where the next write goes
  uint64_t end = 0;       // the archive's length so far, held bytes included
};

// Starts at the file's offset at: what lies before is already written.
void StartArchiveBuffer(ArchiveWriteBuffer& b, uint64_t at);
// False (and the safe write marked failed) when the file refuses them.
bool BufferArchiveBytes(SafeWrite& w, ArchiveWriteBuffer& b, const void* data, size_t size);
// whence as for lseek; false for a position before the start of the file.
bool SeekArchiveBuffer(ArchiveWriteBuffer& b, int64_t offset, int whence);
// Writes what is held; before the safe write is committed.
bool FlushArchiveBuffer(SafeWrite& w, ArchiveWriteBuffer& b);
