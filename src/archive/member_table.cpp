/*
 * Owns the store for the members of the archive read last and answers questions about member k in
 * either layout. AllocateMemberTable must succeed before a reader fills the slots; the accessors
 * then turn k into a slot, and the name, time and size functions look at IsZip to choose the
 * layout. Long names and sizes that a ZIP slot cannot hold come from the Wide entry with the same
 * k. The accessors do not check k, so callers must keep it from 1 to Limit.
 */
#include "archive/member_table.h"

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "platform/heap.h"
#include "platform/screen/cp437.h"

MemberStore MemberTable;

namespace {

// Sized by the 30-byte ZIP header, so the same block also has room for as many 29-byte ARC
// headers.
std::uint32_t HeaderBytes(std::uint16_t limit) { return std::uint32_t(limit) * ZipHeaderSize; }
std::uint32_t NameBytes(std::uint16_t limit) { return std::uint32_t(limit) * sizeof(MemberNameSlot); }

// A table for more members than the DOS machine's limit lives in the host's memory.
bool OnHost(std::uint16_t limit) { return limit > DosLimitMaximum; }

void FreeMemberTable() {
  // Sizes and the choice of memory are worked out again from the old limit, so this must run
  // before Limit changes.
  const std::uint16_t limit = MemberTable.Limit;
  const bool host = OnHost(limit);
  FreeListMem(MemberTable.Headers, HeaderBytes(limit), host);
  FreeListMem(MemberTable.Names, NameBytes(limit), host);
  FreeListMem(MemberTable.Tags, limit, host);
  MemberTable = MemberStore{};
}

}  // namespace

bool AllocateMemberTable() {
  FreeMemberTable();
  // A damaged settings block must not give counts beyond the readers' 16-bit signed results.
  const std::uint16_t limit = std::clamp<std::uint16_t>(Settings.MemberLimitInUse, 1, MaxMemberLimit);
  const bool host = OnHost(limit);
  void* headers = GetListMem(HeaderBytes(limit), host);
  void* names = GetListMem(NameBytes(limit), host);
  void* tags = GetListMem(limit, host);
  // It is all or nothing: whichever blocks were obtained go back, and MemberTable stays in the
  // empty state FreeMemberTable left, with Headers null, which ReadArcDirectory tests for.
  if (!headers || !names || !tags) {
    FreeListMem(headers, HeaderBytes(limit), host);
    FreeListMem(names, NameBytes(limit), host);
    FreeListMem(tags, limit, host);
    return false;
  }
  std::memset(headers, 0, HeaderBytes(limit));
  std::memset(names, 0, NameBytes(limit));
  std::memset(tags, 0, limit);
  MemberTable.Headers = static_cast<std::uint8_t*>(headers);
  MemberTable.Names = static_cast<MemberNameSlot*>(names);
  MemberTable.Tags = static_cast<std::uint8_t*>(tags);
  MemberTable.Wide.assign(limit, MemberWide{});
  MemberTable.IsZip = false;
  MemberTable.Cut = false;
  MemberTable.Limit = limit;
  return true;
}

ArchiveMemberZip& ZipMember(int k) {
  // Member 3 starts at byte 60 here but at byte 58 in the ARC layout, so using the accessor of the
  // wrong layout reads across headers.
  return *reinterpret_cast<ArchiveMemberZip*>(MemberTable.Headers + std::size_t(k - 1) * ZipHeaderSize);
}

ArchiveMemberArc& ArcMember(int k) {
  return *reinterpret_cast<ArchiveMemberArc*>(MemberTable.Headers + std::size_t(k - 1) * ArcHeaderSize);
}

MemberNameSlot& ZipMemberName(int k) { return MemberTable.Names[k - 1]; }
MemberWide& ZipMemberWide(int k) { return MemberTable.Wide[std::size_t(k - 1)]; }

bool MemberNameWhole(int k) { return !MemberTable.IsZip || ZipMemberWide(k).NameWhole; }

std::string MemberName(int k) {
  if (MemberTable.IsZip) return ZipMemberWide(k).StoredName;
  const ArchiveMemberArc& member = ArcMember(k);
  // Stops at 12 characters even when the 13-byte field has no NUL.
  return std::string(member.Name, ::strnlen(member.Name, sizeof(member.Name) - 1));
}

std::uint32_t MemberDateTime(int k) {
  if (MemberTable.IsZip) {
    // The extended time wins over the header's own fields, so sorting and display agree on one
    // time.
    if (const MemberWide& wide = ZipMemberWide(k); wide.HasExtendedTime) return wide.ExtendedDateTime;
    const ArchiveMemberZip& member = ZipMember(k);
    return std::uint32_t(member.Date) << 16 | member.Time;
  }
  const ArchiveMemberArc& member = ArcMember(k);
  return std::uint32_t(member.Date) << 16 | member.Time;
}

std::string MemberShownName(int k) {
  if (!MemberTable.IsZip) return MemberName(k);
  const MemberWide& wide = ZipMemberWide(k);
  // In the Cp437 form the stored bytes already are the shown text; other forms are converted from
  // the host name.
  return wide.Name.Form == ZipNameForm::Cp437 ? wide.StoredName : Cp437FromUtf8(wide.Name.Host);
}

std::string MemberShownNameUtf8(int k) {
  if (!MemberTable.IsZip) return Utf8FromCp437(MemberName(k));
  // A name shown in code page 437 reads the same on the frame as in its column.
  const MemberWide& wide = ZipMemberWide(k);
  return wide.Name.Form == ZipNameForm::Cp437 ? Utf8FromCp437(wide.StoredName) : wide.Name.Host;
}

std::uint32_t MemberUncompressedSize(int k) {
  return MemberTable.IsZip ? ZipMember(k).UncompressedSize : ArcMember(k).UncompressedSize;
}

namespace {

// The slot's 32-bit size, or the full one held beside it when the slot holds only the marker.
std::uint64_t Widened(std::uint32_t slot, std::uint64_t wide) {
  // A slot of FFFFFFFFh with a wide size of 5,000,000,000 gives the wide size; with a wide size of
  // 0 the slot's value stands, as it may be the real size.
  return slot == 0xFFFFFFFF && wide > slot ? wide : slot;
}

}  // namespace

std::uint64_t MemberCompressedSize64(int k) {
  if (!MemberTable.IsZip) return ArcMember(k).CompressedSize;
  return Widened(ZipMember(k).CompressedSize, ZipMemberWide(k).CompressedSize);
}

std::uint64_t MemberUncompressedSize64(int k) {
  if (!MemberTable.IsZip) return ArcMember(k).UncompressedSize;
  return Widened(ZipMember(k).UncompressedSize, ZipMemberWide(k).UncompressedSize);
}

std::string Cp437FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch = 0;
    std::size_t length = Utf8SequenceAt(text, i, ch);
    std::uint8_t code = '?';
    if (length == 0) {
      // A broken sequence is one "?": its lead byte and the continuation bytes after it.
      length = 1;
      // At most four bytes go into one "?", and the first byte that is no continuation byte ends
      // the run, so a plain letter after a broken sequence is kept.
      while (i + length < text.size() && (static_cast<std::uint8_t>(text[i + length]) & 0xC0) == 0x80 && length < 4)
        ++length;
    } else if (ch < 0x20) {
      code = static_cast<std::uint8_t>(ch);  // control codes stay; the screen shows their glyphs
    } else if (!UnicodeToCp437(ch, code)) {
      code = '?';
    }
    out += static_cast<char>(code);
    i += length;
  }
  return out;
}
