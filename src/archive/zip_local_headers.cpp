#include "archive/zip_local_headers.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/member_table.h"
#include "formats/bytes.h"
#include "formats/zip_directory.h"
#include "formats/zip_local_walk.h"
#include "formats/zip_names.h"
#include "platform/ems.h"
#include "platform/host/dos.h"
#include "platform/host/dos_time.h"

namespace {

std::size_t ReadArchiveFile(const void* source, std::uint64_t offset, void* buffer, std::size_t size) {
  return static_cast<const ArchiveFile*>(source)->ReadAt(std::int64_t(offset), buffer, size);
}

// The extended-time field (0x5455) of the local header: the modification time in UTC, kept as
// a local DOS date-time.
void ReadExtendedTime(const ZipBytes& bytes, const ZipLocalMember& member, const ArchiveMemberZip& header, int k) {
  std::string extra(member.ExtraLength, '\0');
  extra.resize(bytes.Read(member.At + ZipLocalHeaderSize + member.NameLength, extra.data(), extra.size()));
  std::int64_t when = 0;
  if (!ExtendedTimeFromExtra(extra, std::uint32_t(header.Date) << 16 | header.Time, when)) return;
  MemberWide& wide = ZipMemberWide(k);
  wide.HasExtendedTime = true;
  wide.ExtendedDateTime = DosTimeFromHost(time_t(when));
}

// The whole stored name beside the slots; the slot keeps the end of the name as shown, since
// the part after the last "/" is what the line shows. The central record's name is the one the
// ZIP programs read and the only one that tells its host; the local header's serves an archive
// without one.
void ReadName(const ZipBytes& bytes, const ZipLocalMember& member, const ZipDirectory& central, int k) {
  MemberWide& wide = ZipMemberWide(k);
  if (member.Central) {
    const std::string_view stored = EntryStoredName(central, *member.Central);
    wide.NameWhole = stored.size() <= MaxStoredName;
    wide.StoredName = std::string(stored.substr(0, MaxStoredName));
    wide.Name = {ZipNameForm(member.Central->NameForm), EntryHostName(central, *member.Central)};
  } else {
    const std::uint64_t nameAt = member.At + ZipLocalHeaderSize;
    wide.NameWhole = member.NameLength <= MaxStoredName;
    wide.StoredName.resize(std::min<std::size_t>(member.NameLength, MaxStoredName));
    wide.StoredName.resize(bytes.Read(nameAt, wide.StoredName.data(), wide.StoredName.size()));
    std::string extra(member.ExtraLength, '\0');
    extra.resize(bytes.Read(nameAt + member.NameLength, extra.data(), extra.size()));
    wide.Name = DecodeZipName(wide.StoredName, member.Flags, ZipHostUnknown, extra);
  }
  const std::string shown = MemberShownName(k);
  const std::size_t kept = std::min(shown.size(), MemberNameCapacity);
  ZipMemberName(k) = std::string_view(shown).substr(shown.size() - kept);
}

std::uint32_t Clamped(std::uint64_t size) { return std::uint32_t(std::min<std::uint64_t>(size, ZipMarker32)); }

// Fills the slots from the walk: the header as stored, its sizes (the marker when they do not
// fit) and CRC as the walk found them, the whole sizes and names beside.
std::int16_t ReadMembers(const ZipBytes& bytes, std::uint16_t limit) {
  ZipLocalWalk walk(bytes, {.DecodeName = DecodeZipHostName});
  ZipLocalMember member;
  for (int k = 1;; ++k) {
    const ZipWalkStep step = walk.Next(member);
    if (step == ZipWalkStep::NotZip) return k == 1 ? -1 : std::int16_t(k - 1);
    if (step == ZipWalkStep::End) return std::int16_t(k - 1);
    ArchiveMemberZip& header = ZipMember(k);
    std::memcpy(&header, member.Header, ZipHeaderSize);
    ReadName(bytes, member, walk.CentralDirectory().Directory, k);
    ReadExtendedTime(bytes, member, header, k);
    if (member.SizesKnown) {
      MemberWide& wide = ZipMemberWide(k);
      wide.CompressedSize = member.CompressedSize;
      wide.UncompressedSize = member.Size;
      header.CompressedSize = Clamped(member.CompressedSize);
      header.UncompressedSize = Clamped(member.Size);
      header.Crc32 = member.Crc;
    }
    // The member just read counts only when another header may follow it.
    if (member.Next >= bytes.Size) return std::int16_t(k - 1);
    if (k >= limit) {
      MemberTable.Cut = true;
      return std::int16_t(k - 1);
    }
  }
}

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
      const ZipBytes bytes{std::uint64_t(size), ReadArchiveFile, &source};
      result = ReadMembers(bytes, limit);
    }
    DosClose(handle);
  }
  DosTakeIoResult();  // the reader reports nothing; a failure only means "not an archive"
  MemberTable.IsZip = result != 0 || wasZip;
  return result;
}

bool ReadZipFileNames(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  bool read = false;
  std::uint16_t handle = 0;
  if (DosOpen(path, DosOpenRead, handle) == DosOk) {
    std::int64_t size = 0;
    if (DosSeek(handle, 0, DosSeekEnd, size) == DosOk) {
      const ArchiveFile source{handle, size};
      const ZipBytes bytes{std::uint64_t(size), ReadArchiveFile, &source};
      ZipDirectory directory;
      std::string problem;
      read = ReadZipCentralDirectory(bytes, directory, problem, {.DecodeName = DecodeZipHostName}) !=
             ZipDirectoryStatus::NotZip;
      for (const ZipDirectoryEntry& entry : directory.Entries)
        if (!ZipEntryIsFolder(directory, entry)) names.push_back(EntryHostName(directory, entry));
    }
    DosClose(handle);
  }
  DosTakeIoResult();
  return read;
}
