// An archive file open for reading through the DOS view, read at given positions.
#pragma once

#include <cstddef>
#include <cstdint>

struct ArchiveFile {
  std::uint16_t Handle;
  std::int64_t Size;
  // The count read: short at the end of the file, 0 on an error or for a position before it.
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) const;
};
