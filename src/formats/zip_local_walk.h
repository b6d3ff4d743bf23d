// Walking a ZIP archive's local headers from the first to the central directory, as the
// contents viewer lists members: in the order they lie in the file. The central directory,
// read when first needed, gives what a local header lacks: the sizes an archiver writing to a
// stream left 0 (flag bit 3, the real ones in a data descriptor behind the data) or marked
// FFFFFFFFh, the host that wrote a name, and where the next header lies past padding or damage.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/zip_directory.h"

// One member the walk found.
struct ZipLocalMember {
  std::uint64_t At = 0;                          // where its local header starts
  std::uint8_t Header[ZipLocalHeaderSize] = {};  // the local header as stored
  std::uint16_t Flags = 0;
  std::uint16_t NameLength = 0;
  std::uint16_t ExtraLength = 0;
  // False for a streamed member nothing gives the length of: the walk looks behind its header.
  bool SizesKnown = false;
  std::uint64_t CompressedSize = 0;  // whole: from the header, its Zip64 field, the central record or the descriptor
  std::uint64_t Size = 0;
  std::uint32_t Crc = 0;                     // the header's, or where the sizes came from
  std::optional<ZipDirectoryEntry> Central;  // the central directory's entry for this header
  std::uint64_t Next = 0;                    // where the walk goes on; the file's size or more at its end
};

enum class ZipWalkStep {
  Member,  // one more member
  End,     // no more local headers: the central directory, the end of the file, or damage
  NotZip,  // the file holds no ZIP archive
};

// The central directory as the walk holds it; Found false when there is none.
struct ZipWalkCentral {
  bool Found = false;
  std::int64_t Shift = 0;  // the end record's: negative when bytes were cut from the front
  ZipDirectory Directory;
  std::vector<std::uint32_t> ByOffset;           // entries inside the file, by their local header's place
  std::uint64_t LocalAt(std::uint32_t i) const;  // where entry i's local header lies in the file
};

class ZipLocalWalk {
 public:
  // The options apply to the central directory (its names decoded, at most 32 MiB of it read).
  explicit ZipLocalWalk(const ZipBytes& bytes, const ZipDirectoryOptions& options = {})
      : Bytes(bytes), Options(options) {}
  ZipWalkStep Next(ZipLocalMember& member);
  // The central directory, read once when first needed.
  const ZipWalkCentral& CentralDirectory();
  // The entry whose local header starts at offset, if there is one.
  std::optional<ZipDirectoryEntry> CentralAt(std::uint64_t offset);

 private:
  std::int64_t FirstRecord();
  std::int64_t NextRecord(std::uint64_t at);
  bool TakeSizes(ZipLocalMember& member, std::uint64_t extraAt, std::uint64_t& descriptorLength);

  const ZipBytes& Bytes;
  ZipDirectoryOptions Options;
  std::optional<ZipWalkCentral> Read;
  bool Started = false;
  std::int64_t At = 0;
};
