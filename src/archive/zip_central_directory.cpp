#include "archive/zip_central_directory.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr std::uint32_t EndSignature = 0x06054B50;          // "PK" 05h 06h
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50; // "PK" 06h 07h
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;     // "PK" 06h 06h
constexpr std::uint32_t CentralSignature = 0x02014B50;      // "PK" 01h 02h
constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t Zip64EndSize = 56;
constexpr std::size_t CentralEntrySize = 46;
constexpr std::size_t MaxCommentLength = 0xFFFF;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::uint32_t Marker32 = 0xFFFFFFFF;
// A central directory beyond this is not read: it would list far more members than any
// member limit holds, and a damaged end record must not make us read the whole disk.
constexpr std::uint64_t MaxCentralBytes = 32u << 20;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(Le16(p)) | std::uint32_t(Le16(p + 2)) << 16; }
std::uint64_t Le64(const std::uint8_t* p) { return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32; }

struct CentralLocation {
    std::uint64_t Offset = 0;  // where the central directory is in the file
    std::uint64_t Size = 0;
    std::int64_t Prefix = 0;
};

bool SignatureAt(const ArchiveFile& source, std::int64_t at, std::uint32_t signature) {
    std::uint8_t bytes[4];
    return at >= 0 && source.ReadAt(at, bytes, sizeof bytes) == sizeof bytes && Le32(bytes) == signature;
}

// A central directory of `size` bytes at `at` that ends at or before `limit`, the record behind it.
bool CentralAt(const ArchiveFile& source, std::int64_t at, std::uint64_t size, std::int64_t limit) {
    if (at < 0 || at > limit || size > std::uint64_t(limit - at)) return false;
    return size == 0 || SignatureAt(source, at, CentralSignature);
}

// Where the central directory recorded at `recorded` with `size` bytes really is: there, or (bytes
// put in front of the archive) right before the record that follows it, at `followingAt`.
bool PlaceCentral(const ArchiveFile& source, std::uint64_t recorded, std::uint64_t size, std::int64_t followingAt,
                  std::int64_t knownPrefix, CentralLocation& where) {
    if (recorded > std::uint64_t(source.Size) || size > std::uint64_t(source.Size)) return false;
    const std::int64_t asRecorded = std::int64_t(recorded);
    for (std::int64_t at : {asRecorded + knownPrefix, followingAt - std::int64_t(size), asRecorded}) {
        if (!CentralAt(source, at, size, followingAt)) continue;
        where = {std::uint64_t(at), size, at - asRecorded};
        return true;
    }
    return false;
}

// Reads the Zip64 end record through the locator that stands just before the end record; the
// record is where the locator says or, with a prefix, right before the locator.
bool ReadZip64Location(const ArchiveFile& source, std::int64_t endAt, CentralLocation& where) {
    if (endAt < std::int64_t(Zip64LocatorSize)) return false;
    const std::int64_t locatorAt = endAt - std::int64_t(Zip64LocatorSize);
    std::uint8_t locator[Zip64LocatorSize];
    if (source.ReadAt(locatorAt, locator, sizeof locator) != sizeof locator ||
        Le32(locator) != Zip64LocatorSignature)
        return false;
    const std::uint64_t recorded = Le64(locator + 8);
    const std::int64_t before = locatorAt - std::int64_t(Zip64EndSize);
    for (std::int64_t recordAt : {recorded <= std::uint64_t(source.Size) ? std::int64_t(recorded) : -1, before}) {
        std::uint8_t record[Zip64EndSize];
        if (recordAt < 0 || recordAt > before ||
            source.ReadAt(recordAt, record, sizeof record) != sizeof record || Le32(record) != Zip64EndSignature)
            continue;
        if (PlaceCentral(source, Le64(record + 48), Le64(record + 40), recordAt, recordAt - std::int64_t(recorded), where))
            return true;
    }
    return false;
}

// The last end record in the tail of the file whose central directory lies before it.
bool FindCentralDirectory(const ArchiveFile& source, CentralLocation& where) {
    const std::int64_t tailSize = std::min<std::int64_t>(source.Size, EndRecordSize + MaxCommentLength);
    if (tailSize < std::int64_t(EndRecordSize)) return false;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
    const std::int64_t tailAt = source.Size - tailSize;
    if (source.ReadAt(tailAt, tail.data(), tail.size()) != tail.size()) return false;
    for (std::size_t i = tail.size() - EndRecordSize + 1; i-- > 0;) {
        const std::uint8_t* end = tail.data() + i;
        if (Le32(end) != EndSignature) continue;
        const std::int64_t endAt = tailAt + std::int64_t(i);
        const std::uint32_t offset = Le32(end + 16), size = Le32(end + 12);
        const bool zip64 = Le16(end + 10) == 0xFFFF || size == Marker32 || offset == Marker32;
        if (zip64 ? ReadZip64Location(source, endAt, where) : PlaceCentral(source, offset, size, endAt, 0, where))
            return true;
    }
    return false;
}

// Replaces the 32-bit fields that hold the marker by the Zip64 extra field's values, which come
// in the order uncompressed size, compressed size, local header offset.
void ApplyZip64Extra(const std::uint8_t* extra, std::size_t length, std::uint32_t uncompressed,
                     std::uint32_t compressed, std::uint32_t offset, ZipCentralSizes& entry) {
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = Le16(extra + at);
        const std::size_t size = Le16(extra + at + 2);
        const std::uint8_t* data = extra + at + 4;
        if (at + 4 + size > length) return;
        if (id == Zip64ExtraId) {
            std::size_t used = 0;
            auto take = [&](std::uint32_t field, std::uint64_t& value) {
                if (field != Marker32 || used + 8 > size) return;
                value = Le64(data + used);
                used += 8;
            };
            take(uncompressed, entry.UncompressedSize);
            take(compressed, entry.CompressedSize);
            take(offset, entry.LocalOffset);
            return;
        }
        at += 4 + size;
    }
}

}  // namespace

ZipCentral ReadZipCentral(const ArchiveFile& source) {
    ZipCentral result;
    CentralLocation where;
    if (!FindCentralDirectory(source, where)) return result;
    result.Found = true;
    result.Prefix = where.Prefix;
    std::vector<std::uint8_t> central(std::size_t(std::min(where.Size, MaxCentralBytes)));
    central.resize(source.ReadAt(std::int64_t(where.Offset), central.data(), central.size()));
    for (std::size_t at = 0; at + CentralEntrySize <= central.size();) {
        const std::uint8_t* record = central.data() + at;
        if (Le32(record) != CentralSignature) break;
        const std::size_t nameLength = Le16(record + 28);
        const std::size_t extraLength = Le16(record + 30);
        const std::size_t commentLength = Le16(record + 32);
        const std::size_t next = at + CentralEntrySize + nameLength + extraLength + commentLength;
        if (next > central.size()) break;
        const std::uint32_t compressed = Le32(record + 20);
        const std::uint32_t uncompressed = Le32(record + 24);
        const std::uint32_t offset = Le32(record + 42);
        ZipCentralSizes entry{offset, compressed, uncompressed, Le32(record + 16), {}, {}};
        const std::uint8_t* extra = record + CentralEntrySize + nameLength;
        ApplyZip64Extra(extra, extraLength, uncompressed, compressed, offset, entry);
        entry.StoredName.assign(reinterpret_cast<const char*>(record + CentralEntrySize), nameLength);
        entry.Name = DecodeZipName(entry.StoredName, Le16(record + 8), record[5],
                                   std::string_view(reinterpret_cast<const char*>(extra), extraLength));
        at = next;
        // An offset that the prefix moves outside the file names no member.
        const std::int64_t shifted = std::int64_t(std::min<std::uint64_t>(entry.LocalOffset, std::uint64_t(source.Size))) + where.Prefix;
        if (shifted < 0 || shifted >= source.Size) continue;
        entry.LocalOffset = std::uint64_t(shifted);
        result.Entries.push_back(std::move(entry));
    }
    std::stable_sort(result.Entries.begin(), result.Entries.end(),
                     [](const ZipCentralSizes& a, const ZipCentralSizes& b) { return a.LocalOffset < b.LocalOffset; });
    return result;
}

const ZipCentralSizes* FindCentralSizes(const std::vector<ZipCentralSizes>& entries, std::uint64_t offset) {
    auto found = std::lower_bound(entries.begin(), entries.end(), offset,
                                  [](const ZipCentralSizes& e, std::uint64_t at) { return e.LocalOffset < at; });
    return found != entries.end() && found->LocalOffset == offset ? &*found : nullptr;
}
