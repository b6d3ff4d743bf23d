#include "archive/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "archive/member_table.h"
#include "archive/zip_central.h"
#include "platform/ems.h"
#include "platform/host/dos.h"

namespace {

constexpr std::uint16_t StreamedFlag = 0x0008;  // sizes and CRC follow the data
constexpr std::uint32_t DescriptorSignature = 0x08074B50;  // "PK" 07h 08h, optional
constexpr std::uint32_t Marker32 = 0xFFFFFFFF;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::int64_t DescriptorBody = 12;       // CRC, 32-bit sizes
constexpr std::int64_t Zip64DescriptorBody = 20;  // CRC, 64-bit sizes

bool SizesMissing(const ArchiveMemberZip& header) {
    return (header.Flags & StreamedFlag) || std::uint32_t(header.CompressedSize) == Marker32 ||
           header.UncompressedSize == Marker32;
}

bool HasZip64Extra(const ArchiveFile& source, std::int64_t at, std::size_t length) {
    std::vector<std::uint8_t> extra(length);
    extra.resize(source.ReadAt(at, extra.data(), extra.size()));
    for (std::size_t i = 0; i + 4 <= extra.size(); i += 4 + std::size_t(extra[i + 2] | extra[i + 3] << 8))
        if ((extra[i] | extra[i + 1] << 8) == Zip64ExtraId) return true;
    return false;
}

bool LocalSignatureAt(const ArchiveFile& source, std::int64_t at) {
    char pk[2];
    return source.ReadAt(at, pk, 2) == 2 && pk[0] == 'P' && pk[1] == 'K';
}

// The data descriptor's signature is optional and its sizes are 32 or 64 bits wide. Take the
// form behind which the next record (or the end of the file) begins; the header's own hint
// decides when neither does.
std::int64_t DescriptorLength(const ArchiveFile& source, std::int64_t at, bool zip64) {
    std::uint8_t signature[4] = {};
    source.ReadAt(at, signature, sizeof signature);
    std::uint32_t value;
    std::memcpy(&value, signature, sizeof value);
    const std::int64_t base = value == DescriptorSignature ? 4 : 0;
    const std::int64_t likely = base + (zip64 ? Zip64DescriptorBody : DescriptorBody);
    const std::int64_t other = base + (zip64 ? DescriptorBody : Zip64DescriptorBody);
    for (std::int64_t length : {likely, other})
        if (at + length == source.Size || LocalSignatureAt(source, at + length)) return length;
    return likely;
}

// Keeps the end of an over-long name: the part after the last "/" is what the line shows.
void ReadName(const ArchiveFile& source, std::int64_t at, std::size_t length, MemberNameSlot& slot) {
    const std::size_t kept = std::min(length, MemberNameCapacity);
    slot.Len = std::uint8_t(source.ReadAt(at + std::int64_t(length - kept), slot.Chars, kept));
}

// Sizes for a header that lacks them, from the central directory (read once per archive).
struct Mend {
    std::optional<std::vector<ZipCentralSizes>> Central;

    // Fills the slot's sizes and CRC and gives the data length and the descriptor behind it;
    // false when the central directory does not know the member.
    bool Apply(const ArchiveFile& source, std::int64_t headerAt, ArchiveMemberZip& header, std::int64_t extraAt,
               std::int64_t& dataLength, std::int64_t& descriptorLength) {
        if (!Central) Central = ReadZipCentralSizes(source);
        const ZipCentralSizes* sizes = FindCentralSizes(*Central, std::uint64_t(headerAt));
        if (!sizes) return false;
        const bool zip64 = std::uint32_t(header.CompressedSize) == Marker32 || header.UncompressedSize == Marker32 ||
                           HasZip64Extra(source, extraAt, header.ExtraLength);
        dataLength = std::int64_t(std::min<std::uint64_t>(sizes->CompressedSize, std::uint64_t(source.Size)));
        header.CompressedSize = std::int32_t(std::min<std::uint64_t>(sizes->CompressedSize, std::numeric_limits<std::int32_t>::max()));
        header.UncompressedSize = std::uint32_t(std::min<std::uint64_t>(sizes->UncompressedSize, Marker32));
        header.Crc32 = sizes->Crc32;
        descriptorLength = (header.Flags & StreamedFlag)
                               ? DescriptorLength(source, extraAt + header.ExtraLength + dataLength, zip64)
                               : 0;
        return true;
    }
};

std::int16_t WalkLocalHeaders(const ArchiveFile& source, std::uint16_t limit) {
    Mend mend;
    std::int64_t p = 0;
    for (int k = 1;; ++k) {
        ArchiveMemberZip& header = ZipMember(k);
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&header);
        source.ReadAt(p, &header, ZipHeaderSize);
        if (bytes[0] != 'P' || bytes[1] != 'K') return std::int16_t(k == 1 ? -1 : k - 1);
        // A central-directory or end record: the members are behind us.
        if (bytes[2] != 3 || bytes[3] != 4) return std::int16_t(k - 1);
        const std::int64_t nameAt = p + std::int64_t(ZipHeaderSize);
        ReadName(source, nameAt, header.NameLength, ZipMemberName(k));
        const std::int64_t extraAt = nameAt + header.NameLength;
        std::int64_t dataLength = header.CompressedSize;
        std::int64_t descriptorLength = 0;
        if (SizesMissing(header)) mend.Apply(source, p, header, extraAt, dataLength, descriptorLength);
        if (dataLength < 0) return std::int16_t(k - 1);
        p = extraAt + header.ExtraLength + std::min(dataLength, source.Size) + descriptorLength;
        // The member just read counts only when another header may follow it.
        if (p >= source.Size || k >= limit) return std::int16_t(k - 1);
    }
}

}  // namespace

std::int16_t ReadZipDirectory(const std::string& path) {
    if (!MemberTable.Headers) return -1;
    MapEmsPages();
    const std::uint16_t limit = MemberTable.Limit;
    std::memset(MemberTable.Headers, 0, std::size_t(limit) * ZipHeaderSize);
    std::memset(static_cast<void*>(MemberTable.Names), 0, std::size_t(limit) * sizeof(MemberNameSlot));
    std::int16_t result = -1;
    std::uint16_t handle = 0;
    if (DosOpen(path, DosOpenRead, handle) == DosOk) {
        std::int64_t size = 0;
        if (DosSeek(handle, 0, DosSeekEnd, size) == DosOk) result = WalkLocalHeaders(ArchiveFile{handle, size}, limit);
        DosClose(handle);
    }
    DosTakeIoResult();  // the reader reports nothing; a failure only means "not an archive"
    if (result != 0) MemberTable.IsZip = true;
    return result;
}
