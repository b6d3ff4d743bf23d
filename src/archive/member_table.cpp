#include "archive/member_table.h"

#include <algorithm>
#include <cstring>

#include "app/settings.h"
#include "platform/heap.h"

MemberStore MemberTable;

namespace {

std::uint32_t HeaderBytes(std::uint16_t limit) { return std::uint32_t(limit) * ZipHeaderSize; }
std::uint32_t NameBytes(std::uint16_t limit) { return std::uint32_t(limit) * sizeof(MemberNameSlot); }

void FreeMemberTable() {
    const std::uint16_t limit = MemberTable.Limit;
    FreeMem(MemberTable.Headers, HeaderBytes(limit));
    FreeMem(MemberTable.Names, NameBytes(limit));
    FreeMem(MemberTable.Tags, limit);
    MemberTable = MemberStore{};
}

}  // namespace

bool AllocateMemberTable() {
    FreeMemberTable();
    // "Archive file limit" is 1 to 800; a damaged settings block must not give counts beyond
    // the readers' 16-bit signed results.
    const std::uint16_t limit = std::clamp<std::uint16_t>(Settings.MemberLimitInUse, 1, MaxMemberLimit);
    void* headers = GetMem(HeaderBytes(limit));
    void* names = GetMem(NameBytes(limit));
    void* tags = GetMem(limit);
    if (!headers || !names || !tags) {
        FreeMem(headers, HeaderBytes(limit));
        FreeMem(names, NameBytes(limit));
        FreeMem(tags, limit);
        return false;
    }
    std::memset(headers, 0, HeaderBytes(limit));
    std::memset(names, 0, NameBytes(limit));
    std::memset(tags, 0, limit);
    MemberTable.Headers = static_cast<std::uint8_t*>(headers);
    MemberTable.Names = static_cast<MemberNameSlot*>(names);
    MemberTable.Tags = static_cast<std::uint8_t*>(tags);
    MemberTable.IsZip = false;
    MemberTable.Limit = limit;
    return true;
}

ArchiveMemberZip& ZipMember(int k) {
    return *reinterpret_cast<ArchiveMemberZip*>(MemberTable.Headers + std::size_t(k - 1) * ZipHeaderSize);
}

ArchiveMemberArc& ArcMember(int k) {
    return *reinterpret_cast<ArchiveMemberArc*>(MemberTable.Headers + std::size_t(k - 1) * ArcHeaderSize);
}

MemberNameSlot& ZipMemberName(int k) { return MemberTable.Names[k - 1]; }

std::string MemberName(int k) {
    if (MemberTable.IsZip) return ZipMemberName(k).Str();
    const ArchiveMemberArc& member = ArcMember(k);
    return std::string(member.Name, ::strnlen(member.Name, sizeof(member.Name) - 1));
}

std::uint32_t MemberDateTime(int k) {
    if (MemberTable.IsZip) {
        const ArchiveMemberZip& member = ZipMember(k);
        return std::uint32_t(member.Date) << 16 | member.Time;
    }
    const ArchiveMemberArc& member = ArcMember(k);
    return std::uint32_t(member.Date) << 16 | member.Time;
}

std::uint32_t MemberUncompressedSize(int k) {
    return MemberTable.IsZip ? ZipMember(k).UncompressedSize : ArcMember(k).UncompressedSize;
}
