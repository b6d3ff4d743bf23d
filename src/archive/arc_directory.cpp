#include "archive/arc_directory.h"

#include <cstring>

#include "archive/archive_file.h"
#include "archive/member_table.h"
#include "platform/ems.h"
#include "platform/host/dos.h"

namespace {

constexpr std::uint8_t ArcMarker = 0x1A;
constexpr std::uint8_t EndOfArchive = 0;
constexpr std::uint8_t OldStored = 1;
constexpr std::int64_t OldHeaderSize = 25;

std::int16_t WalkHeaders(const ArchiveFile& file, std::uint16_t limit) {
    std::uint8_t start[2];
    if (file.ReadAt(0, start, sizeof start) == 0 || start[0] != ArcMarker) return -1;
    std::int64_t position = 0;
    for (int h = 0;;) {
        ArchiveMemberArc& header = ArcMember(h + 1);
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&header);
        // The end header is only marker and method: what follows it (PAK trailers, remarks)
        // is not part of the directory and is never read.
        std::size_t got = file.ReadAt(position, bytes, 2);
        if (got == 2 && header.Marker == ArcMarker && header.Method != EndOfArchive)
            got += file.ReadAt(position + 2, bytes + 2, ArcHeaderSize - 2);
        // A header cut off by the end of the file keeps nothing of the archive read before.
        std::memset(bytes + got, 0, ArcHeaderSize - got);
        // As in the ZIP walk, the member read last counts only when a header follows it.
        if (got == 0 || header.Marker != ArcMarker) return std::int16_t(h - 1);
        if (header.Method == EndOfArchive) return std::int16_t(h);
        std::int64_t headerSize = std::int64_t(ArcHeaderSize);
        if (header.Method == OldStored) {
            // The first ARC versions wrote stored members with a 25-byte header and no
            // uncompressed size: the last four bytes read belong to the data.
            headerSize = OldHeaderSize;
            header.UncompressedSize = header.CompressedSize;
        }
        position += headerSize + header.CompressedSize;
        if (++h == limit) {
            // Another member behind the last one the store holds: the list is cut.
            std::uint8_t next[2];
            MemberTable.Cut = file.ReadAt(position, next, sizeof next) == sizeof next && next[0] == ArcMarker &&
                              next[1] != EndOfArchive;
            return std::int16_t(limit);
        }
    }
}

}  // namespace

std::int16_t ReadArcDirectory(const std::string& path) {
    MemberTable.IsZip = false;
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
