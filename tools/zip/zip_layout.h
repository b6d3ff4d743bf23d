// Where a ZIP archive's records lie, read from its central directory by our own code: libzip
// offers no local-header offsets, refuses archives with data in front, and holds one copy of
// the directory per handle. Here the directory is held once, compactly, for every thread, and
// members are read through pread on one descriptor. Bytes in front of the first record (a
// program stub, offsets not adjusted) are found from where the directory really is, and every
// offset is read shifted by them. Nothing is ever read outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

struct ZipEntry {
  uint64_t LocalOffset = 0;     // as recorded (add ZipLayout::Shift)
  uint64_t CompressedSize = 0;
  uint64_t Size = 0;
  int64_t UnixTime = 0;         // the extended-time field's modification time, seconds since 1970 UTC
  uint32_t Crc = 0;
  uint32_t DosDateTime = 0;     // date high word, time low word
  uint32_t ExternalAttributes = 0;
  uint32_t NameOffset = 0;      // into ZipLayout::Names
  uint16_t NameLength = 0;
  uint16_t Method = 0;
  uint16_t Flags = 0;           // bit 0 encrypted, bit 11 name in UTF-8
  uint8_t HostSystem = 0;       // high byte of "version made by": 0 DOS, 3 Unix
  bool HasUnixTime : 1 = false; // an extended-time field gave UnixTime
  // The name as the host takes it, in UTF-8 (formats/zip_names.h), is the stored name's own
  // bytes where they are that already; else it follows them in ZipLayout::Names, after its
  // length (4 bytes). Held so, an entry of a directory of many members stays small.
  bool HostNameApart : 1 = false;
};

// The extended-time extra field (0x5455): a flag byte, then the modification time in UTC when
// bit 0 is set. Its 32 bits are signed, except for a member whose DOS date is past 2038-01-18:
// writers that count to 2106 wrote it unsigned.
constexpr uint16_t ExtendedTimeId = 0x5455;
bool ExtendedTimeFromField(const uint8_t* field, size_t size, uint32_t dosDateTime, int64_t& time);
// The same, searched among the extra fields of one header.
bool ExtendedTimeFromExtra(const uint8_t* extra, size_t length, uint32_t dosDateTime, int64_t& time);

struct ZipLayout {
  uint64_t FileSize = 0;
  uint64_t Shift = 0;           // bytes in front of what the offsets count from
  uint64_t DirectoryStart = 0;  // where the central directory really starts
  bool Irregular = false;       // read shifted, or a member found near its recorded place
  std::vector<ZipEntry> Entries;
  std::string Names;            // every stored name, one after another, and host names unlike them
  std::string Comment;
};

enum class ZipLayoutStatus { Ok, NotZip, Damaged };

// Reads the end record (searched from the end) and the central directory. Damaged comes with
// the reason in problem.
ZipLayoutStatus ReadZipLayout(const ZipInput& input, ZipLayout& layout, std::string& problem);

inline std::string EntryName(const ZipLayout& layout, const ZipEntry& entry) {
  return layout.Names.substr(entry.NameOffset, entry.NameLength);
}
// The name extraction writes, listings show and the host's user types.
std::string EntryHostName(const ZipLayout& layout, const ZipEntry& entry);
// Where that name lies in ZipLayout::Names.
void EntryHostNameSpan(const ZipLayout& layout, const ZipEntry& entry, uint64_t& offset, uint64_t& length);

// A folder entry: its name ends in "/", or it carries the MS-DOS directory attribute (10h, the
// low byte of the external attributes) and holds no data, as some writers store folders.
bool ZipEntryIsFolder(const ZipLayout& layout, const ZipEntry& entry);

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
