// Where a ZIP archive's records lie, read from its central directory by the formats library's
// parser: libzip offers no local-header offsets, refuses archives with data in front, and holds
// one copy of the directory per handle. Here the directory is held once, compactly, for every
// thread, and members are read through pread on one descriptor, each offset shifted by the bytes
// in front of the first record the parser found. Nothing is ever read outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/zip_directory.h"

// The archive's bytes: a host file (pread) or memory (tests, fuzzing).
struct ZipInput {
  int fd = -1;
  const uint8_t* memory = nullptr;
  uint64_t size = 0;
  uint64_t identity = 0;  // tells one opened file from another for the read-ahead (0: none)
};
// An opened host file as input, with an identity of its own.
ZipInput FileInput(int fd, uint64_t size);
// Reads exactly size bytes at offset; false when they are not all there.
bool ReadZipInput(const ZipInput& input, uint64_t offset, void* buffer, size_t size);

// The programs' names for the parser's directory (formats/zip_directory.h): the entries,
// every name in one buffer, and EntryName, EntryHostName, ZipEntryIsFolder over them.
using ZipEntry = ZipDirectoryEntry;
using ZipLayout = ZipDirectory;
using ZipLayoutStatus = ZipDirectoryStatus;

// Reads the end record (searched from the end) and the central directory. Damaged comes with
// the reason in problem.
ZipLayoutStatus ReadZipLayout(const ZipInput& input, ZipLayout& layout, std::string& problem);

// Where the bytes the offsets do not count (Shift) begin: the index into Entries of the first
// member in file order whose local header is not at its recorded offset (the bytes lie in front
// of it), or Entries.size() when every header is there and they lie before the central directory.
size_t FirstDisplacedEntry(const ZipInput& input, const ZipLayout& layout);

// True when the member's local header is at the recorded offset (shifted) and its data end
// within the file; reads only the fixed part of the header.
bool LocalHeaderInPlace(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry);

// Passes the member's bytes to the sink, never more than the entry declares: a member whose
// data inflate past its declared size is damaged at once. CRC and size are checked at the
// end. Stored and deflated members only; unsupported tells the caller to use another way.
// A deflated member of at least parallelFrom compressed bytes is inflated on threads workers
// (0: one per usable processor, and only where there are more than two) in chunks of chunkSize.
enum class ZipReadStatus { Ok, Damaged, SinkFailed, Unsupported };
struct MemberInflate {
  uint64_t parallelFrom = 32u << 20;
  size_t chunkSize = 2u << 20;
  unsigned threads = 0;
};
ZipReadStatus ReadMemberData(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry,
                             const std::function<bool(const uint8_t*, size_t)>& sink, std::string& problem,
                             bool* moved = nullptr, const MemberInflate& how = {});
