#include "archive/zip_local_headers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/member_table.h"
#include "archive/zip_central_directory.h"
#include "platform/ems.h"
#include "platform/host/dos.h"
#include "platform/host/dos_time.h"

namespace {

constexpr std::uint16_t StreamedFlag = 0x0008;  // sizes and CRC follow the data
constexpr std::uint32_t LocalSignature = 0x04034B50;       // "PK" 03h 04h
constexpr std::uint32_t DescriptorSignature = 0x08074B50;  // "PK" 07h 08h, optional
constexpr std::uint32_t Marker32 = 0xFFFFFFFF;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::int64_t DescriptorBody = 12;       // CRC, 32-bit sizes
constexpr std::int64_t Zip64DescriptorBody = 20;  // CRC, 64-bit sizes
// How far past where a record should begin the walk looks for it (writers that pad or align).
constexpr std::int64_t PaddingWindow = 64 * 1024;
// How far a streamed member's data are searched for their descriptor without a central directory.
constexpr std::int64_t DescriptorSearch = 64 << 20;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(Le16(p)) | std::uint32_t(Le16(p + 2)) << 16; }
std::uint64_t Le64(const std::uint8_t* p) { return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32; }

bool IsRecordSignature(const std::uint8_t* p) { return p[0] == 'P' && p[1] == 'K'; }
bool IsLocalSignature(const std::uint8_t* p) { return Le32(p) == LocalSignature; }
// A central-directory entry, a Zip64 or classic end record: the members are behind us.
bool IsDirectorySignature(const std::uint8_t* p) {
    return IsRecordSignature(p) && ((p[2] == 1 && p[3] == 2) || (p[2] == 5 && p[3] == 6) || (p[2] == 6 && p[3] == 6));
}

bool LocalSignatureAt(const ArchiveFile& source, std::int64_t at) {
    std::uint8_t pk[4];
    return source.ReadAt(at, pk, sizeof pk) == sizeof pk && IsLocalSignature(pk);
}

bool RecordAt(const ArchiveFile& source, std::int64_t at) {
    std::uint8_t pk[2];
    return source.ReadAt(at, pk, 2) == 2 && IsRecordSignature(pk);
}

// The data descriptor's signature is optional and its sizes are 32 or 64 bits wide. Take the
// form behind which the next record (or the end of the file) begins; the header's own hint
// decides when neither does.
std::int64_t DescriptorLength(const ArchiveFile& source, std::int64_t at, bool zip64) {
    std::uint8_t signature[4] = {};
    source.ReadAt(at, signature, sizeof signature);
    const std::int64_t base = Le32(signature) == DescriptorSignature ? 4 : 0;
    if (base == 0 && IsRecordSignature(signature)) return 0;  // no descriptor at all
    const std::int64_t likely = base + (zip64 ? Zip64DescriptorBody : DescriptorBody);
    const std::int64_t other = base + (zip64 ? DescriptorBody : Zip64DescriptorBody);
    for (std::int64_t length : {likely, other})
        if (at + length == source.Size || RecordAt(source, at + length)) return length;
    return likely;
}

struct Sizes {
    std::uint64_t Compressed = 0;
    std::uint64_t Uncompressed = 0;
};

// The local Zip64 extra field's sizes for the header fields that hold the marker (uncompressed
// first); false when there is no such field.
bool LocalZip64Sizes(const ArchiveFile& source, std::int64_t at, std::size_t length, const ArchiveMemberZip& header,
                     Sizes& sizes) {
    std::vector<std::uint8_t> extra(length);
    extra.resize(source.ReadAt(at, extra.data(), extra.size()));
    for (std::size_t i = 0; i + 4 <= extra.size();) {
        const std::size_t size = Le16(extra.data() + i + 2);
        if (i + 4 + size > extra.size()) return false;
        if (Le16(extra.data() + i) == Zip64ExtraId) {
            const std::uint8_t* data = extra.data() + i + 4;
            std::size_t used = 0;
            auto take = [&](std::uint32_t field, std::uint64_t& value) {
                if (field != Marker32 || used + 8 > size) return;
                value = Le64(data + used);
                used += 8;
            };
            take(header.UncompressedSize, sizes.Uncompressed);
            take(header.CompressedSize, sizes.Compressed);
            return true;
        }
        i += 4 + size;
    }
    return false;
}

// The extended-time field (0x5455) of the local header: with flag bit 0 the modification time
// in UTC, 32 bits read as signed, except for a DOS date past 2038-01-18 (then unsigned, as the
// writers that count to 2106 wrote it). Kept as a local DOS date-time.
void ReadExtendedTime(const ArchiveFile& source, std::int64_t at, std::size_t length, const ArchiveMemberZip& header,
                      int k) {
    constexpr std::uint16_t ExtendedTimeId = 0x5455;
    constexpr std::uint32_t Dos2038 = (2038u - 1980u) << 25 | 1u << 21 | 18u << 16;
    std::vector<std::uint8_t> extra(length);
    extra.resize(source.ReadAt(at, extra.data(), extra.size()));
    for (std::size_t i = 0; i + 4 <= extra.size();) {
        const std::size_t size = Le16(extra.data() + i + 2);
        if (i + 4 + size > extra.size()) return;
        const std::uint8_t* data = extra.data() + i + 4;
        if (Le16(extra.data() + i) == ExtendedTimeId) {
            if (size < 5 || (data[0] & 1) == 0) return;
            const std::uint32_t raw = Le32(data + 1);
            const std::uint32_t dos = std::uint32_t(header.Date) << 16 | header.Time;
            const std::int64_t when = dos >= Dos2038 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw));
            MemberWide& wide = ZipMemberWide(k);
            wide.HasExtendedTime = true;
            wide.ExtendedDateTime = DosTimeFromHost(time_t(when));
            return;
        }
        i += 4 + size;
    }
}

// The whole stored name beside the slots; the slot keeps the end of the name as shown, since
// the part after the last "/" is what the line shows. The central record's name is the one the
// ZIP programs read and the only one that tells its host; the local header's serves an archive
// without one.
void ReadName(const ArchiveFile& source, std::int64_t at, const ArchiveMemberZip& header, const ZipCentralSizes* central,
              int k) {
    MemberWide& wide = ZipMemberWide(k);
    if (central != nullptr) {
        wide.NameWhole = central->StoredName.size() <= MaxStoredName;
        wide.StoredName = central->StoredName.substr(0, MaxStoredName);
        wide.Name = central->Name;
    } else {
        wide.NameWhole = header.NameLength <= MaxStoredName;
        wide.StoredName.resize(std::min<std::size_t>(header.NameLength, MaxStoredName));
        wide.StoredName.resize(source.ReadAt(at, wide.StoredName.data(), wide.StoredName.size()));
        std::string extra(header.ExtraLength, '\0');
        extra.resize(source.ReadAt(at + header.NameLength, extra.data(), extra.size()));
        wide.Name = DecodeZipName(wide.StoredName, header.Flags, ZipHostUnknown, extra);
    }
    const std::string shown = MemberShownName(k);
    const std::size_t kept = std::min(shown.size(), MemberNameCapacity);
    ZipMemberName(k) = std::string_view(shown).substr(shown.size() - kept);
}

// A streamed member without a central directory entry: its data end at the first descriptor
// whose compressed size is the distance to it. Fills the sizes and gives the descriptor length.
bool FindDescriptor(const ArchiveFile& source, std::int64_t dataAt, Sizes& sizes, std::uint32_t& crc,
                    std::int64_t& descriptorLength) {
    constexpr std::size_t Chunk = 64 * 1024, Overlap = 4 + Zip64DescriptorBody;
    std::vector<std::uint8_t> buffer(Chunk + Overlap);
    const std::int64_t last = std::min(source.Size, dataAt + DescriptorSearch);
    for (std::int64_t at = dataAt; at < last; at += std::int64_t(Chunk)) {
        const std::size_t got = source.ReadAt(at, buffer.data(), buffer.size());
        for (std::size_t i = 0; i + 4 + DescriptorBody <= got && i < Chunk; ++i) {
            const std::uint8_t* d = buffer.data() + i;
            if (Le32(d) != DescriptorSignature) continue;
            const std::uint64_t distance = std::uint64_t(at + std::int64_t(i) - dataAt);
            if (Le32(d + 8) == distance) {
                sizes = {distance, Le32(d + 12)};
                descriptorLength = 4 + DescriptorBody;
            } else if (i + 4 + Zip64DescriptorBody <= got && Le64(d + 8) == distance) {
                sizes = {distance, Le64(d + 16)};
                descriptorLength = 4 + Zip64DescriptorBody;
            } else {
                continue;
            }
            crc = Le32(d + 4);
            return true;
        }
    }
    return false;
}

std::uint32_t Clamped(std::uint64_t size) { return std::uint32_t(std::min<std::uint64_t>(size, Marker32)); }

struct Walk {
    const ArchiveFile& Source;
    std::optional<ZipCentral> Central;  // read when first needed, once per archive

    const ZipCentral& CentralDirectory() {
        if (!Central) Central = ReadZipCentral(Source);
        return *Central;
    }

    // Where the walk goes on when no record starts at `at`: the central directory's next local
    // header within the window, else the first record signature found there. -1 at the end.
    std::int64_t NextRecord(std::int64_t at) {
        const std::int64_t windowEnd = std::min(Source.Size, at + PaddingWindow);
        const ZipCentral& central = CentralDirectory();
        for (const ZipCentralSizes& entry : central.Entries) {
            const std::int64_t local = std::int64_t(entry.LocalOffset);
            if (local < at) continue;
            if (local < windowEnd && LocalSignatureAt(Source, local)) return local;
            break;
        }
        std::vector<std::uint8_t> window(std::size_t(std::max<std::int64_t>(windowEnd - at, 0)) + 3);
        window.resize(Source.ReadAt(at, window.data(), window.size()));
        for (std::size_t i = 0; i + 4 <= window.size(); ++i) {
            if (IsLocalSignature(window.data() + i)) return at + std::int64_t(i);
            if (IsDirectorySignature(window.data() + i)) return -1;
        }
        return -1;
    }

    // The member's sizes; the slot keeps them as 32-bit fields (the marker when they do not fit).
    // False when nothing tells how long the data are.
    bool TakeSizes(std::int64_t headerAt, ArchiveMemberZip& header, std::int64_t extraAt, int k,
                   std::int64_t& dataLength, std::int64_t& descriptorLength) {
        Sizes sizes{header.CompressedSize, header.UncompressedSize};
        const bool marked = header.CompressedSize == Marker32 || header.UncompressedSize == Marker32;
        const bool zip64 = LocalZip64Sizes(Source, extraAt, header.ExtraLength, header, sizes);
        bool known = !(header.Flags & StreamedFlag) && (!marked || zip64);
        descriptorLength = 0;
        if (!known) {
            const ZipCentral& central = CentralDirectory();
            if (const ZipCentralSizes* found = FindCentralSizes(central.Entries, std::uint64_t(headerAt))) {
                sizes = {found->CompressedSize, found->UncompressedSize};
                header.Crc32 = found->Crc32;
                known = true;
                if (header.Flags & StreamedFlag)
                    descriptorLength = DescriptorLength(
                        Source, extraAt + header.ExtraLength + std::int64_t(std::min<std::uint64_t>(sizes.Compressed, std::uint64_t(Source.Size))),
                        zip64 || marked);
            } else if (header.Flags & StreamedFlag) {
                std::uint32_t crc = 0;
                known = FindDescriptor(Source, extraAt + header.ExtraLength, sizes, crc, descriptorLength);
                if (known) header.Crc32 = crc;
            }
        }
        if (!known) return false;
        MemberWide& wide = ZipMemberWide(k);
        wide.CompressedSize = sizes.Compressed;
        wide.UncompressedSize = sizes.Uncompressed;
        header.CompressedSize = Clamped(sizes.Compressed);
        header.UncompressedSize = Clamped(sizes.Uncompressed);
        dataLength = std::int64_t(std::min<std::uint64_t>(sizes.Compressed, std::uint64_t(Source.Size)));
        return true;
    }

    // Where the first local header is: at the start, or (bytes in front of the archive) where the
    // central directory's first entry says. -1 when the file is not a ZIP archive.
    std::int64_t FirstRecord() {
        std::uint8_t start[4] = {};
        Source.ReadAt(0, start, sizeof start);
        if (IsLocalSignature(start) || IsDirectorySignature(start)) return 0;
        const ZipCentral& central = CentralDirectory();
        // Without a central directory a file that begins "PK" is walked as one: it ends at once.
        if (!central.Found) return IsRecordSignature(start) ? 0 : -1;
        if (central.Entries.empty()) return Source.Size;  // an empty archive behind a stub
        const std::int64_t first = std::int64_t(central.Entries.front().LocalOffset);
        if (LocalSignatureAt(Source, first)) return first;
        const std::int64_t found = NextRecord(first);
        return found < 0 ? Source.Size : found;
    }

    std::int16_t Members(std::uint16_t limit) {
        std::int64_t p = FirstRecord();
        if (p < 0) return -1;
        if (p >= Source.Size) return 0;
        for (int k = 1;; ++k) {
            ArchiveMemberZip& header = ZipMember(k);
            const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&header);
            std::memset(&header, 0, ZipHeaderSize);
            Source.ReadAt(p, &header, ZipHeaderSize);
            if (k > 1 && !IsLocalSignature(bytes) && !IsDirectorySignature(bytes)) {
                // Padding between records, or damage: look a little further.
                const std::int64_t next = NextRecord(p);
                if (next >= 0) {
                    p = next;
                    Source.ReadAt(p, &header, ZipHeaderSize);
                }
            }
            if (!IsRecordSignature(bytes)) {
                std::memset(&header, 0, ZipHeaderSize);
                return std::int16_t(k == 1 ? -1 : k - 1);
            }
            if (!IsLocalSignature(bytes)) {
                std::memset(&header, 0, ZipHeaderSize);
                return std::int16_t(k - 1);
            }
            const std::int64_t nameAt = p + std::int64_t(ZipHeaderSize);
            ReadName(Source, nameAt, header, FindCentralSizes(CentralDirectory().Entries, std::uint64_t(p)), k);
            const std::int64_t extraAt = nameAt + header.NameLength;
            ReadExtendedTime(Source, extraAt, header.ExtraLength, header, k);
            std::int64_t dataLength = 0, descriptorLength = 0;
            if (!TakeSizes(p, header, extraAt, k, dataLength, descriptorLength)) {
                // A streamed member nothing gives the length of: the walk looks behind its header.
                dataLength = 0;
            }
            p = extraAt + header.ExtraLength + std::min(dataLength, Source.Size) + descriptorLength;
            // The member just read counts only when another header may follow it.
            if (p >= Source.Size) return std::int16_t(k - 1);
            if (k >= limit) {
                MemberTable.Cut = true;
                return std::int16_t(k - 1);
            }
        }
    }
};

}  // namespace

std::int16_t ReadZipDirectory(const std::string& path) {
    if (!MemberTable.Headers) return -1;
    MapEmsPages();
    const std::uint16_t limit = MemberTable.Limit;
    std::memset(MemberTable.Headers, 0, std::size_t(limit) * ZipHeaderSize);
    std::memset(static_cast<void*>(MemberTable.Names), 0, std::size_t(limit) * sizeof(MemberNameSlot));
    MemberTable.Wide.assign(limit, MemberWide{});
    MemberTable.Cut = false;
    MemberTable.IsOther = false;
    // The name and size helpers read the slots in ZIP layout while the walk fills them.
    const bool wasZip = MemberTable.IsZip;
    MemberTable.IsZip = true;
    std::int16_t result = -1;
    std::uint16_t handle = 0;
    if (DosOpen(path, DosOpenRead, handle) == DosOk) {
        std::int64_t size = 0;
        if (DosSeek(handle, 0, DosSeekEnd, size) == DosOk) {
            const ArchiveFile source{handle, size};
            result = Walk{source, {}}.Members(limit);
        }
        DosClose(handle);
    }
    DosTakeIoResult();  // the reader reports nothing; a failure only means "not an archive"
    MemberTable.IsZip = result != 0 || wasZip;
    return result;
}
