/*
 * Seeks and reads in one call through the DOS handle, so the result never depends on where it
 * stood.
 */
#include "archive/archive_file.h"

#include "platform/host/dos.h"

std::size_t ArchiveFile::ReadAt(std::int64_t position, void* buffer, std::size_t count) const {
  std::int64_t at = 0;
  std::size_t done = 0;
  if (count == 0 || position < 0 || DosSeek(Handle, position, DosSeekSet, at) != DosOk) return 0;
  if (DosRead(Handle, buffer, count, done) != DosOk) return 0;
  return done;
}
