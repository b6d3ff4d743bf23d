// Member sizes from a ZIP archive's central directory, for the local headers that do not carry
// them: an archiver writing to a stream cannot seek back, so it leaves the sizes 0 (flag bit 3,
// the real ones in a data descriptor behind the data) or puts the Zip64 marker FFFFFFFFh there.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_file.h"

struct ZipCentralSizes {
    std::uint64_t LocalOffset;  // where the member's local header starts
    std::uint64_t CompressedSize;
    std::uint64_t UncompressedSize;
    std::uint32_t Crc32;
};

// Finds the end record (and the Zip64 end record it points to) and lists every central entry,
// sorted by LocalOffset. Empty when there is no readable central directory; a damaged one
// yields the entries before the damage.
std::vector<ZipCentralSizes> ReadZipCentralSizes(const ArchiveFile& source);

// The entry whose local header starts at offset; null when there is none.
const ZipCentralSizes* FindCentralSizes(const std::vector<ZipCentralSizes>& entries, std::uint64_t offset);
