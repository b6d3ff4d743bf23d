#include "archive/other_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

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

// Only a regular file is opened: a pipe would hold the reader until something wrote to it, and
// a device is no archive.
bool HostPathOf(const std::string& dosPath, std::string& host) {
  struct stat st;
  return DosToHostPath(dosPath, host, true) == 0 && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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

struct Mark {
  std::size_t At;
  std::string_view Bytes;
};
using namespace std::string_view_literals;
constexpr Mark Marks[] = {
    {0, "\x1F\x8B"sv},  // gzip
    {0, "BZh"sv},       // bzip2
    {0,
     "\xFD"
     "7zXZ\0"sv},                 // xz
    {0, "\x28\xB5\x2F\xFD"sv},    // zstd
    {0, "\x04\x22\x4D\x18"sv},    // lz4
    {0, "LZIP"sv},                // lzip
    {0, "\x1F\x9D"sv},            // compress
    {0, "\x5D\0\0"sv},            // lzma
    {0, "7z\xBC\xAF\x27\x1C"sv},  // 7z
    {0, "Rar!\x1A\x07"sv},        // rar
    {0, "MSCF"sv},                // cab
    {0, "!<arch>\n"sv},           // ar, a .deb
    {0, "0707"sv},                // cpio, the text headers
    {0, "\xC7\x71"sv},            // cpio, the binary header either way round
    {0, "\x71\xC7"sv},
    {257, "ustar"sv},    // tar
    {32769, "CD001"sv},  // iso
};

// A tar of the oldest form has no mark: its first header is known by its checksum, the octal sum
// of the header's bytes with the checksum field counted as blanks, and by a name.
bool IsTarHeader(const char* head, std::size_t size) {
  constexpr std::size_t Block = 512, SumAt = 148, SumLength = 8;
  if (size < Block || head[0] == '\0') return false;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < Block; ++i)
    sum += i >= SumAt && i < SumAt + SumLength ? ' ' : static_cast<unsigned char>(head[i]);
  std::uint32_t stored = 0;
  std::size_t i = SumAt;
  while (i < SumAt + SumLength && head[i] == ' ') ++i;
  const std::size_t digitsFrom = i;
  for (; i < SumAt + SumLength && head[i] >= '0' && head[i] <= '7'; ++i)
    stored = stored * 8 + std::uint32_t(head[i] - '0');
  return i > digitsFrom && stored == sum;
}

}  // namespace

bool MayBeOtherArchive(const std::string& dosPath) {
  std::string host;
  if (!HostPathOf(dosPath, host)) return false;
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[512] = {};
  const ssize_t got = pread(fd, head, sizeof head, 0);
  bool may = false;
  for (const Mark& mark : Marks) {
    if (may) break;
    if (mark.At + mark.Bytes.size() <= sizeof head) {
      may = got >= ssize_t(mark.At + mark.Bytes.size()) &&
            std::string_view(head + mark.At, mark.Bytes.size()) == mark.Bytes;
    } else {
      char far[8] = {};
      may = pread(fd, far, mark.Bytes.size(), off_t(mark.At)) == ssize_t(mark.Bytes.size()) &&
            std::string_view(far, mark.Bytes.size()) == mark.Bytes;
    }
  }
  close(fd);
  return may || (got > 0 && IsTarHeader(head, std::size_t(got)));
}

namespace {

// Enter on a file asks twice (the key's rules, then the opening) before the listing reads it:
// the last answer stands while the file is the same one, unchanged.
struct KnownFile {
  std::string Host;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = -1;
  struct timespec Modified {};
  struct timespec Changed {};
  bool Archive = false;
  bool Same(const std::string& host, const struct stat& st) const {
    return host == Host && st.st_dev == Device && st.st_ino == Inode && st.st_size == Size &&
           st.st_mtim.tv_sec == Modified.tv_sec && st.st_mtim.tv_nsec == Modified.tv_nsec &&
           st.st_ctim.tv_sec == Changed.tv_sec && st.st_ctim.tv_nsec == Changed.tv_nsec;
  }
};
KnownFile LastKnown;

}  // namespace

bool IsOtherArchiveFile(const std::string& dosPath) {
  std::string host;
  struct stat st;
  if (DosToHostPath(dosPath, host, true) != 0 || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (LastKnown.Same(host, st)) return LastKnown.Archive;
  const bool archive = IsOtherArchive(host);
  LastKnown = {host, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, archive};
  return archive;
}

std::int16_t ReadOtherDirectory(const std::string& dosPath, bool sizes) {
  if (!MemberTable.Headers) return -1;
  std::string host;
  OtherListing listing;
  if (!HostPathOf(dosPath, host) || !ListOtherArchive(host, listing, sizes)) return -1;
  MapEmsPages();
  ClearStores();
  const std::uint16_t limit = MemberTable.Limit;
  const std::size_t count = std::min<std::size_t>(listing.Members.size(), limit);
  MemberTable.IsZip = true;
  MemberTable.IsOther = true;
  MemberTable.OtherMethod = listing.Method;
  MemberTable.OtherDamage = listing.Complete ? std::string() : listing.Error.empty() ? "damaged" : listing.Error;
  MemberTable.Cut = listing.Members.size() > limit;
  MemberTable.OtherSizesLeft = std::any_of(listing.Members.begin(), listing.Members.end(), [](const OtherMember& m) {
    return m.Size < 0 && m.Type == OtherEntryType::File;
  });
  for (std::size_t i = 0; i < count; ++i) Fill(int(i + 1), listing.Members[i], std::uint32_t(i));
  return std::int16_t(count);
}
