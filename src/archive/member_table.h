// The member store of the archive read last, shared by the viewer, the printout, the search,
// the panel commands and the extract drivers. Each archive read overwrites it; the member
// count is the reader's result and lives with the caller.
//
// Members are numbered from 1. The header store holds 30-byte ZIP local headers or, for ARC
// and PAK archives, 29-byte member headers packed in the same bytes; the name store is used
// for ZIP only (ARC and PAK headers carry their names).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_names.h"
#include "core/settings.h"
#include "platform/strings.h"

static_assert(std::endian::native == std::endian::little, "headers are stored little-endian");

#pragma pack(push, 1)
// ArchiveMember, ZIP layout: the local file header exactly as the archive stores it.
struct ArchiveMemberZip {
  std::uint32_t Signature;  // "PK" 03h 04h
  std::uint16_t VersionNeeded;
  std::uint16_t Flags;
  std::uint16_t Method;
  std::uint16_t Time;  // DOS packed; Time and Date together are the member's date-time
  std::uint16_t Date;
  std::uint32_t Crc32;
  std::uint32_t CompressedSize;  // unsigned: 2 to 4 GiB needs no Zip64
  std::uint32_t UncompressedSize;
  std::uint16_t NameLength;
  std::uint16_t ExtraLength;
};

// ArchiveMember, ARC/PAK layout: the member header exactly as the archive stores it.
struct ArchiveMemberArc {
  std::uint8_t Marker;  // 1Ah
  std::uint8_t Method;  // 0 ends the archive
  char Name[13];        // NUL-ended, at most 12 characters
  std::uint32_t CompressedSize;
  std::uint16_t Date;
  std::uint16_t Time;
  std::uint16_t Crc16;
  std::uint32_t UncompressedSize;
};
#pragma pack(pop)

static_assert(sizeof(ArchiveMemberZip) == 30);
static_assert(offsetof(ArchiveMemberZip, Signature) == 0);
static_assert(offsetof(ArchiveMemberZip, VersionNeeded) == 4);
static_assert(offsetof(ArchiveMemberZip, Flags) == 6);
static_assert(offsetof(ArchiveMemberZip, Method) == 8);
static_assert(offsetof(ArchiveMemberZip, Time) == 10);
static_assert(offsetof(ArchiveMemberZip, Date) == 12);
static_assert(offsetof(ArchiveMemberZip, Crc32) == 14);
static_assert(offsetof(ArchiveMemberZip, CompressedSize) == 18);
static_assert(offsetof(ArchiveMemberZip, UncompressedSize) == 22);
static_assert(offsetof(ArchiveMemberZip, NameLength) == 26);
static_assert(offsetof(ArchiveMemberZip, ExtraLength) == 28);

static_assert(sizeof(ArchiveMemberArc) == 29);
static_assert(offsetof(ArchiveMemberArc, Marker) == 0);
static_assert(offsetof(ArchiveMemberArc, Method) == 1);
static_assert(offsetof(ArchiveMemberArc, Name) == 2);
static_assert(offsetof(ArchiveMemberArc, CompressedSize) == 15);
static_assert(offsetof(ArchiveMemberArc, Date) == 19);
static_assert(offsetof(ArchiveMemberArc, Time) == 21);
static_assert(offsetof(ArchiveMemberArc, Crc16) == 23);
static_assert(offsetof(ArchiveMemberArc, UncompressedSize) == 25);

constexpr std::size_t ZipHeaderSize = sizeof(ArchiveMemberZip);
constexpr std::size_t ArcHeaderSize = sizeof(ArchiveMemberArc);
constexpr std::size_t MemberNameCapacity = 64;
constexpr std::uint16_t MaxMemberLimit = LimitMaximum;
using MemberNameSlot = PString<MemberNameCapacity>;
static_assert(sizeof(MemberNameSlot) == 65);

// What a ZIP member's slots cannot hold, kept beside them (and moved with them by the sort).
struct MemberWide {
  std::string StoredName;  // the whole name as the archive stores it: what archivers are given
  ZipName Name;            // what the stored name means: the name extraction writes (UTF-8)
  bool NameWhole = true;   // false when the stored name was longer than MaxStoredName
  // Zip64 sizes in full; the header slot then keeps the marker FFFFFFFFh.
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  // The extended-time field's modification time (UTC in the archive) as a local DOS
  // date-time: the member's real time, shown in place of the DOS field.
  bool HasExtendedTime = false;
  std::uint32_t ExtendedDateTime = 0;
  // An archive read through libarchive (MemberTable.IsOther): the member's position in the
  // archive, which the sort must not lose, and whether the format told its packed size.
  std::uint32_t OtherIndex = 0;
  bool PackedKnown = true;
};

// A stored name is held whole up to this length; past it a member cannot be addressed anyway.
constexpr std::size_t MaxStoredName = 1024;

struct MemberStore {
  std::uint8_t* Headers = nullptr;  // Limit x 30 bytes
  MemberNameSlot* Names = nullptr;  // Limit slots; ZIP only. The shown name's last 64 characters
  std::uint8_t* Tags = nullptr;     // Limit bytes, nonzero = tagged; Tags[k - 1] for member k
  std::vector<MemberWide> Wide;     // Limit entries; ZIP only
  bool IsZip = false;               // the header store holds ZIP headers
  bool IsOther = false;             // ... made from an archive of another format (other_directory.h)
  std::string OtherMethod;          // that archive's format, for the method column
  std::string OtherDamage;          // ... what ended its listing before its end, or empty
  bool OtherSizesLeft = false;      // ... a single compressed file listed without reading it through
  bool Cut = false;                 // the reader stopped at the limit with members left unread
  std::uint16_t Limit = 0;          // L: the member limit the stores were sized for
};

extern MemberStore MemberTable;

// Sizes the three stores by Settings.MemberLimitInUse (1 to MaxMemberLimit) from the DOS heap,
// or past DosLimitMaximum from the host's memory, once at start-up; the limit stays fixed for the run. False when the heap cannot hold them (nothing
// is then kept). A second call frees the first stores and allocates again (tests).
bool AllocateMemberTable();

// Member k (1 <= k <= Limit) in the layout of the ZIP flag's choice.
ArchiveMemberZip& ZipMember(int k);
ArchiveMemberArc& ArcMember(int k);
MemberNameSlot& ZipMemberName(int k);
MemberWide& ZipMemberWide(int k);

// The name a member is known by on command lines and in the response file: ZIP the whole stored
// name with its path, ARC/PAK the name field up to its first NUL (at most 12 characters).
std::string MemberName(int k);
// False for a member whose stored name was too long to keep whole: no archiver is given it,
// since the part kept could name another member.
bool MemberNameWhole(int k);
// The name as the user sees it, for lines and searches: a ZIP name in code page 437 as stored,
// any other (UTF-8: flagged, from a Unix host, or the Unicode Path field's) in code page 437 ("?"
// for what it lacks); ARC and PAK names as stored.
std::string MemberShownName(int k);
// The same name in UTF-8, with the characters code page 437 lacks: for a ZIP member the name
// extraction writes on the host (archive/zip_names.h), but a name shown in code page 437 as
// its glyphs; ARC and PAK names as the code page 437 bytes they are (host text,
// platform/screen/host_text.h).
std::string MemberShownNameUtf8(int k);
// DOS packed date-time, date in the high word, so a plain compare orders by date then time;
// for a ZIP member with an extended-time field, that time in the local zone.
std::uint32_t MemberDateTime(int k);
std::uint32_t MemberUncompressedSize(int k);
std::uint64_t MemberCompressedSize64(int k);
std::uint64_t MemberUncompressedSize64(int k);

// ZIP general-purpose flag bit 11: name (and comment) in UTF-8.
constexpr std::uint16_t ZipUtf8Flag = 0x0800;
// A UTF-8 text in code page 437: one "?" for each character the code page lacks or each byte
// that is not UTF-8.
std::string Cp437FromUtf8(std::string_view text);
