// Member sizes from a ZIP archive's central directory, for the local headers that do not carry
// them: an archiver writing to a stream cannot seek back, so it leaves the sizes 0 (flag bit 3,
// the real ones in a data descriptor behind the data) or puts the Zip64 marker FFFFFFFFh there.
// Names too: only the central record tells the host that wrote a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/zip_names.h"

struct ZipCentralSizes {
    std::uint64_t LocalOffset;  // where the member's local header starts in the file (prefix added)
    std::uint64_t CompressedSize;
    std::uint64_t UncompressedSize;
    std::uint32_t Crc32;
    // The member's name as the central record holds it (the ZIP programs read that one), and
    // what it means, from the record's flags, host and extra field.
    std::string StoredName;
    ZipName Name;
};

struct ZipCentral {
    bool Found = false;       // an end record whose central directory was found
    std::int64_t Prefix = 0;  // bytes in front of the archive that its offsets do not count
    std::vector<ZipCentralSizes> Entries;  // sorted by LocalOffset
};

// Finds the end record (and the Zip64 end record it points to) and lists every central entry.
// A central directory that is not where its record says but right before that record (a stub
// put in front of the archive) gives the prefix, by which every offset is shifted. Nothing is
// found without a readable central directory; a damaged one yields the entries before the damage.
ZipCentral ReadZipCentral(const ArchiveFile& source);

// The entry whose local header starts at offset; null when there is none.
const ZipCentralSizes* FindCentralSizes(const std::vector<ZipCentralSizes>& entries, std::uint64_t offset);
