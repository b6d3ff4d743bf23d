#include "archive/arc_directory.h"

#include <cstring>

#include "archive/archive_file.h"
#include "archive/member_table.h"
#include "formats/arc_headers.h"
#include "platform/ems.h"
#include "platform/host/dos.h"

namespace {

// The viewer's slot holds the header as the archive stores it (little-endian, as the store is).
void FillSlot(ArchiveMemberArc& slot, const ArcHeader& header) {
  slot.Marker = header.Marker;
  slot.Method = header.Method;
  std::memcpy(slot.Name, header.Name, sizeof slot.Name);
  slot.CompressedSize = header.CompressedSize;
  slot.Date = header.Date;
  slot.Time = header.Time;
  slot.Crc16 = header.Crc;
  slot.UncompressedSize = header.OriginalSize;
}

std::int16_t WalkHeaders(const ArchiveFile& file, std::uint16_t limit) {
  std::uint8_t start[2];
  if (file.ReadAt(0, start, sizeof start) == 0 || start[0] != ArcMarkerByte) return -1;
  std::int64_t position = 0;
  for (int h = 0;;) {
    std::uint8_t bytes[ArcHeaderLength];
    // The end header is only marker and method: what follows it (PAK trailers, remarks)
    // is not part of the directory and is never read.
    std::size_t got = file.ReadAt(position, bytes, ArcEndLength);
    if (got == ArcEndLength && bytes[0] == ArcMarkerByte && bytes[1] != ArcMethodEnd)
      got += file.ReadAt(position + ArcEndLength, bytes + ArcEndLength, ArcHeaderLength - ArcEndLength);
    // A header cut off by the end of the file keeps nothing of the archive read before.
    std::memset(bytes + got, 0, ArcHeaderLength - got);
    // As in the ZIP walk, the member read last counts only when a header follows it.
    if (got == 0 || bytes[0] != ArcMarkerByte) return std::int16_t(h - 1);
    ArcHeader header;
    // The first ARC versions wrote stored members with a 25-byte header and no
    // uncompressed size: the last four bytes read belong to the data.
    const std::size_t headerSize = DecodeArcHeader(bytes, ArcHeaderLength, header);
    FillSlot(ArcMember(h + 1), header);
    if (header.Method == ArcMethodEnd) return std::int16_t(h);
    position += std::int64_t(headerSize) + header.CompressedSize;
    if (++h == limit) {
      // Another member behind the last one the store holds: the list is cut.
      std::uint8_t next[2];
      MemberTable.Cut = file.ReadAt(position, next, sizeof next) == sizeof next && next[0] == ArcMarkerByte &&
                        next[1] != ArcMethodEnd;
      return std::int16_t(limit);
    }
  }
}

}  // namespace

std::int16_t ReadArcDirectory(const std::string& path) {
  MemberTable.IsZip = false;
  MemberTable.IsOther = false;
  MemberTable.Cut = false;
  if (!MemberTable.Headers) return -1;
  MapEmsPages();
  std::int16_t result = -1;
  std::uint16_t handle = 0;
  if (DosOpen(path, DosOpenRead, handle) == DosOk) {
    result = WalkHeaders(ArchiveFile{handle, 0}, MemberTable.Limit);  // the walk needs no size
    DosClose(handle);
  }
  DosTakeIoResult();  // the reader reports nothing; a failure only means "not an archive"
  return result;
}
