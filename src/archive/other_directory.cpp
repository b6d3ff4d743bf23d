#include "archive/other_directory.h"

#include <algorithm>
#include <cstring>

#include "archive/member_table.h"
#include "archive/zip_names.h"
#include "formats/other_formats.h"
#include "platform/ems.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_time.h"

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
// No ZIP method: the method column comes from the archive's format.
constexpr std::uint16_t NoZipMethod = 0xFFFF;
constexpr std::uint32_t Marker32 = 0xFFFFFFFF;

std::uint32_t Clamped(std::int64_t size) {
    return size <= 0 ? 0 : std::uint32_t(std::min<std::int64_t>(size, Marker32));
}

bool HostPathOf(const std::string& dosPath, std::string& host) { return DosToHostPath(dosPath, host, true) == 0; }

void ClearStores() {
    const std::uint16_t limit = MemberTable.Limit;
    std::memset(MemberTable.Headers, 0, std::size_t(limit) * ZipHeaderSize);
    std::memset(static_cast<void*>(MemberTable.Names), 0, std::size_t(limit) * sizeof(MemberNameSlot));
    MemberTable.Wide.assign(limit, MemberWide{});
}

// Member k in the ZIP layout: a local header made from what the format told, the whole name
// beside it, and the shown name's end in the name slot as the ZIP reader keeps it.
void Fill(int k, const OtherMember& member, std::uint32_t index) {
    std::string name = member.Name;
    // A folder is an entry of its own, shown as the ZIP reader shows one: with its slash.
    if (member.Type == OtherEntryType::Directory && !name.empty() && name.back() != '/') name += '/';
    ArchiveMemberZip& header = ZipMember(k);
    header.Signature = LocalHeaderSignature;
    header.Method = NoZipMethod;
    const std::uint32_t when = member.HasTime ? DosTimeFromHost(time_t(member.ModifiedTime)) : 0;
    header.Time = std::uint16_t(when & 0xFFFF);
    header.Date = std::uint16_t(when >> 16);
    header.CompressedSize = Clamped(member.PackedSize);
    header.UncompressedSize = Clamped(member.Size);
    header.NameLength = std::uint16_t(std::min<std::size_t>(name.size(), 0xFFFF));
    MemberWide& wide = ZipMemberWide(k);
    wide.NameWhole = name.size() <= MaxStoredName;
    wide.StoredName = name.substr(0, MaxStoredName);
    // Names are the bytes the archive holds: UTF-8 where they are, code page 437 otherwise.
    wide.Name = DecodeZipName(wide.StoredName, 0, ZipHostUnknown, {});
    wide.CompressedSize = std::uint64_t(std::max<std::int64_t>(member.PackedSize, 0));
    wide.UncompressedSize = std::uint64_t(std::max<std::int64_t>(member.Size, 0));
    wide.PackedKnown = member.PackedSize >= 0;
    wide.OtherIndex = index;
    const std::string shown = MemberShownName(k);
    const std::size_t kept = std::min(shown.size(), MemberNameCapacity);
    ZipMemberName(k) = std::string_view(shown).substr(shown.size() - kept);
}

}  // namespace

bool IsOtherArchiveFile(const std::string& dosPath) {
    std::string host;
    return HostPathOf(dosPath, host) && IsOtherArchive(host);
}

std::int16_t ReadOtherDirectory(const std::string& dosPath) {
    if (!MemberTable.Headers) return -1;
    std::string host;
    OtherListing listing;
    if (!HostPathOf(dosPath, host) || !ListOtherArchive(host, listing)) return -1;
    MapEmsPages();
    ClearStores();
    const std::uint16_t limit = MemberTable.Limit;
    const std::size_t count = std::min<std::size_t>(listing.Members.size(), limit);
    MemberTable.IsZip = true;
    MemberTable.IsOther = true;
    MemberTable.OtherMethod = listing.Method;
    MemberTable.Cut = listing.Members.size() > limit;
    for (std::size_t i = 0; i < count; ++i) Fill(int(i + 1), listing.Members[i], std::uint32_t(i));
    return std::int16_t(count);
}
