#include "formats/zip_local_walk.h"

#include <algorithm>
#include <cstring>

#include "formats/bytes.h"

namespace {

constexpr std::uint16_t StreamedFlag = 0x0008;     // sizes and CRC follow the data
constexpr std::uint64_t DescriptorBody = 12;       // CRC, 32-bit sizes
constexpr std::uint64_t Zip64DescriptorBody = 20;  // CRC, 64-bit sizes
// How far past where a record should begin the walk looks for it (writers that pad or align).
constexpr std::uint64_t PaddingWindow = 64 * 1024;
// How far a streamed member's data are searched for their descriptor without a central directory.
constexpr std::uint64_t DescriptorSearch = 64 << 20;
// A central directory beyond this is not read: it would list far more members than any
// member limit holds, and a damaged end record must not make us read the whole disk.
constexpr std::uint64_t MostCentralBytes = 32u << 20;

bool IsRecordSignature(const std::uint8_t* p) { return p[0] == 'P' && p[1] == 'K'; }
bool IsLocalSignature(const std::uint8_t* p) { return Le32(p) == ZipLocalSignature; }
// A central-directory entry, a Zip64 or classic end record: the members are behind us.
bool IsDirectorySignature(const std::uint8_t* p) {
  return IsRecordSignature(p) && ((p[2] == 1 && p[3] == 2) || (p[2] == 5 && p[3] == 6) || (p[2] == 6 && p[3] == 6));
}

bool LocalSignatureAt(const ZipBytes& bytes, std::uint64_t at) {
  std::uint8_t pk[4];
  return bytes.ReadExactly(at, pk, sizeof pk) && IsLocalSignature(pk);
}

bool RecordAt(const ZipBytes& bytes, std::uint64_t at) {
  std::uint8_t pk[2];
  return bytes.ReadExactly(at, pk, sizeof pk) && IsRecordSignature(pk);
}

// The data descriptor's signature is optional and its sizes are 32 or 64 bits wide. Take the
// form behind which the next record (or the end of the file) begins; the header's own hint
// decides when neither does.
std::uint64_t DescriptorLength(const ZipBytes& bytes, std::uint64_t at, bool zip64) {
  std::uint8_t signature[4] = {};
  bytes.Read(at, signature, sizeof signature);
  const std::uint64_t base = Le32(signature) == ZipDescriptorSignature ? 4 : 0;
  if (base == 0 && IsRecordSignature(signature)) return 0;  // no descriptor at all
  const std::uint64_t likely = base + (zip64 ? Zip64DescriptorBody : DescriptorBody);
  const std::uint64_t other = base + (zip64 ? DescriptorBody : Zip64DescriptorBody);
  for (std::uint64_t length : {likely, other})
    if (at + length == bytes.Size || RecordAt(bytes, at + length)) return length;
  return likely;
}

// The local extra field, as much of it as the file holds.
std::string LocalExtra(const ZipBytes& bytes, std::uint64_t at, std::size_t length) {
  std::string extra(length, '\0');
  extra.resize(bytes.Read(at, extra.data(), extra.size()));
  return extra;
}

// A streamed member without a central directory entry: its data end at the first descriptor
// whose compressed size is the distance to it. Fills the sizes and gives the descriptor length.
bool FindDescriptor(const ZipBytes& bytes, std::uint64_t dataAt, ZipLocalMember& member,
                    std::uint64_t& descriptorLength) {
  constexpr std::size_t Chunk = 64 * 1024, Overlap = 4 + Zip64DescriptorBody;
  std::vector<std::uint8_t> buffer(Chunk + Overlap);
  const std::uint64_t last = std::min(bytes.Size, dataAt + DescriptorSearch);
  for (std::uint64_t at = dataAt; at < last; at += Chunk) {
    const std::size_t got = bytes.Read(at, buffer.data(), buffer.size());
    for (std::size_t i = 0; i + 4 + DescriptorBody <= got && i < Chunk; ++i) {
      const std::uint8_t* d = buffer.data() + i;
      if (Le32(d) != ZipDescriptorSignature) continue;
      const std::uint64_t distance = at + i - dataAt;
      if (Le32(d + 8) == distance) {
        member.CompressedSize = distance;
        member.Size = Le32(d + 12);
        descriptorLength = 4 + DescriptorBody;
      } else if (i + 4 + Zip64DescriptorBody <= got && Le64(d + 8) == distance) {
        member.CompressedSize = distance;
        member.Size = Le64(d + 16);
        descriptorLength = 4 + Zip64DescriptorBody;
      } else {
        continue;
      }
      member.Crc = Le32(d + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

std::uint64_t ZipWalkCentral::LocalAt(std::uint32_t i) const {
  const std::uint64_t recorded = std::min(Directory.Entries.LocalOffsetOf(i), Directory.FileSize);
  return std::uint64_t(std::int64_t(recorded) + Shift);
}

const ZipWalkCentral& ZipLocalWalk::CentralDirectory() {
  if (Read) return *Read;
  Read.emplace();
  ZipWalkCentral& central = *Read;
  ZipEnd end;
  std::string problem;
  if (FindZipEnd(Bytes, end, problem) != ZipEndStatus::Found) return central;
  central.Found = true;
  central.Shift = end.Shift;
  ZipDirectoryOptions options = Options;
  options.MostBytes = std::min(options.MostBytes, MostCentralBytes);
  // A damaged directory still gives the entries before the damage.
  ReadZipCentralRecords(Bytes, end, central.Directory, problem, options);
  const auto& entries = central.Directory.Entries;
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    // An offset that the shift moves outside the file names no member.
    const std::int64_t shifted =
        std::int64_t(std::min(entries.LocalOffsetOf(i), std::uint64_t(Bytes.Size))) + central.Shift;
    if (shifted >= 0 && std::uint64_t(shifted) < Bytes.Size) central.ByOffset.push_back(i);
  }
  std::stable_sort(central.ByOffset.begin(), central.ByOffset.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return central.LocalAt(a) < central.LocalAt(b); });
  return central;
}

std::optional<ZipDirectoryEntry> ZipLocalWalk::CentralAt(std::uint64_t offset) {
  const ZipWalkCentral& central = CentralDirectory();
  auto found = std::lower_bound(central.ByOffset.begin(), central.ByOffset.end(), offset,
                                [&](std::uint32_t i, std::uint64_t at) { return central.LocalAt(i) < at; });
  if (found == central.ByOffset.end() || central.LocalAt(*found) != offset) return std::nullopt;
  return central.Directory.Entries[*found];
}

// Where the walk goes on when no record starts at `at`: the central directory's next local
// header within the window, else the first record signature found there. -1 at the end.
std::int64_t ZipLocalWalk::NextRecord(std::uint64_t at) {
  const std::uint64_t windowEnd = std::min(Bytes.Size, at + PaddingWindow);
  const ZipWalkCentral& central = CentralDirectory();
  for (std::uint32_t i : central.ByOffset) {
    const std::uint64_t local = central.LocalAt(i);
    if (local < at) continue;
    if (local < windowEnd && LocalSignatureAt(Bytes, local)) return std::int64_t(local);
    break;
  }
  std::vector<std::uint8_t> window(std::size_t(windowEnd > at ? windowEnd - at : 0) + 3);
  window.resize(Bytes.Read(at, window.data(), window.size()));
  for (std::size_t i = 0; i + 4 <= window.size(); ++i) {
    if (IsLocalSignature(window.data() + i)) return std::int64_t(at + i);
    if (IsDirectorySignature(window.data() + i)) return -1;
  }
  return -1;
}

// The member's whole sizes; false when nothing tells how long the data are.
bool ZipLocalWalk::TakeSizes(ZipLocalMember& member, std::uint64_t extraAt, std::uint64_t& descriptorLength) {
  const std::uint32_t compressed = Le32(member.Header + 18), uncompressed = Le32(member.Header + 22);
  member.CompressedSize = compressed;
  member.Size = uncompressed;
  member.Crc = Le32(member.Header + 14);
  const bool marked = compressed == ZipMarker32 || uncompressed == ZipMarker32;
  const bool zip64 = TakeZip64Extra(LocalExtra(Bytes, extraAt, member.ExtraLength),
                                    uncompressed == ZipMarker32 ? &member.Size : nullptr,
                                    compressed == ZipMarker32 ? &member.CompressedSize : nullptr, nullptr);
  const bool streamed = (member.Flags & StreamedFlag) != 0;
  bool known = !streamed && (!marked || zip64);
  descriptorLength = 0;
  if (!known) {
    const std::uint64_t dataAt = extraAt + member.ExtraLength;
    if (const std::optional<ZipDirectoryEntry> found = CentralAt(member.At)) {
      member.CompressedSize = found->CompressedSize;
      member.Size = found->Size;
      member.Crc = found->Crc;
      known = true;
      if (streamed)
        descriptorLength =
            DescriptorLength(Bytes, dataAt + std::min(member.CompressedSize, Bytes.Size), zip64 || marked);
    } else if (streamed) {
      known = FindDescriptor(Bytes, dataAt, member, descriptorLength);
    }
  }
  return known;
}

// Where the first local header is: at the start, or (bytes in front of the archive) where the
// central directory's first entry says. -1 when the file is not a ZIP archive.
std::int64_t ZipLocalWalk::FirstRecord() {
  std::uint8_t start[4] = {};
  Bytes.Read(0, start, sizeof start);
  if (IsLocalSignature(start) || IsDirectorySignature(start)) return 0;
  const ZipWalkCentral& central = CentralDirectory();
  // Without a central directory a file that begins "PK" is walked as one: it ends at once.
  if (!central.Found) return IsRecordSignature(start) ? 0 : -1;
  if (central.ByOffset.empty()) return std::int64_t(Bytes.Size);  // an empty archive behind a stub
  const std::uint64_t first = central.LocalAt(central.ByOffset.front());
  if (LocalSignatureAt(Bytes, first)) return std::int64_t(first);
  const std::int64_t found = NextRecord(first);
  return found < 0 ? std::int64_t(Bytes.Size) : found;
}

ZipWalkStep ZipLocalWalk::Next(ZipLocalMember& member) {
  member = ZipLocalMember{};
  const bool first = !Started;
  if (first) {
    Started = true;
    At = FirstRecord();
    if (At < 0) return ZipWalkStep::NotZip;
  }
  if (At < 0 || std::uint64_t(At) >= Bytes.Size) return ZipWalkStep::End;
  std::uint8_t* header = member.Header;
  Bytes.Read(std::uint64_t(At), header, ZipLocalHeaderSize);
  if (!first && !IsLocalSignature(header) && !IsDirectorySignature(header)) {
    // Padding between records, or damage: look a little further.
    const std::int64_t next = NextRecord(std::uint64_t(At));
    if (next >= 0) {
      At = next;
      std::memset(header, 0, ZipLocalHeaderSize);
      Bytes.Read(std::uint64_t(At), header, ZipLocalHeaderSize);
    }
  }
  if (!IsRecordSignature(header)) return first ? ZipWalkStep::NotZip : ZipWalkStep::End;
  if (!IsLocalSignature(header)) return ZipWalkStep::End;
  member.At = std::uint64_t(At);
  member.Flags = Le16(header + 6);
  member.NameLength = Le16(header + 26);
  member.ExtraLength = Le16(header + 28);
  member.Central = CentralAt(member.At);
  const std::uint64_t extraAt = member.At + ZipLocalHeaderSize + member.NameLength;
  std::uint64_t descriptorLength = 0;
  member.SizesKnown = TakeSizes(member, extraAt, descriptorLength);
  // A streamed member nothing gives the length of: the walk looks behind its header.
  const std::uint64_t dataLength = member.SizesKnown ? std::min(member.CompressedSize, Bytes.Size) : 0;
  member.Next = extraAt + member.ExtraLength + dataLength + descriptorLength;
  At = std::int64_t(std::min(member.Next, Bytes.Size));
  return ZipWalkStep::Member;
}
