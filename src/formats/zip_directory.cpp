/*
 * Finds and reads the central directory of a ZIP archive, and keeps its entries in compact form.
 * FindZipEnd searches the file's tail for an end record whose directory can be placed, plain or
 * Zip64, and the ZipEnd it fills gives ZipCentralReader its bounds. ReadZipCentralRecords pulls
 * records from that reader, appends their names to one shared string and pushes the entries into
 * ZipEntries, which packs them. Entries hold offsets into that string, so the name functions at
 * the end need the same ZipDirectory the entry came from.
 */
#include "formats/zip_directory.h"

#include <algorithm>
#include <cstring>

#include "formats/bytes.h"

namespace {

constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;  // "PK" 06h 07h
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;      // "PK" 06h 06h
constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t Zip64EndSize = 56;
constexpr std::size_t MaxCommentLength = 0xFFFF;
constexpr std::size_t CursorChunk = 64 << 10;
// The length in front of a host name kept apart is written and read back as raw memory, in the
// machine's own byte order.
constexpr std::size_t HostLengthSize = sizeof(std::uint32_t);

// False too when the four bytes would run past the end, so callers may pass an offset taken
// straight from the archive.
bool SignatureAt(const ZipBytes& bytes, std::uint64_t at, std::uint32_t signature) {
  std::uint8_t found[4];
  return bytes.ReadExactly(at, found, sizeof found) && Le32(found) == signature;
}

// Where the directory the end fields record really is: where they say (moved by the shift the
// Zip64 end record's own place shows), or right before the record that follows it, or where
// they say unshifted. Fills DirectoryStart and Shift. The known shift counts modulo 2^64: a
// place it moves outside the file is never found there.
bool PlaceDirectory(const ZipBytes& bytes, ZipEnd& end, std::uint64_t knownShift) {
  // Without this test the subtraction below would wrap to a huge offset.
  if (end.DirectorySize > end.DirectoryEnd) return false;
  const std::uint64_t expected = end.DirectoryEnd - end.DirectorySize;
  const std::uint64_t recorded = end.DirectoryOffset;
  const std::uint64_t shifted = recorded + knownShift;
  // With the directory's end at 1000, a size of 200, a recorded offset of 700 and no known shift,
  // 700 is tried first. If no record starts there, 800 is tried, and a signature there gives
  // DirectoryStart 800 and Shift 100.
  for (std::uint64_t at : {shifted, expected, recorded}) {
    // A directory starting later than this would run into the record that follows it.
    if (at > expected) continue;
    // An empty directory has no signature to look for, so the first place in range is taken.
    if (end.DirectorySize != 0 && !SignatureAt(bytes, at, ZipCentralSignature)) continue;
    end.DirectoryStart = at;
    // An empty directory has no offsets to shift.
    end.Shift = end.DirectorySize == 0 ? 0 : std::int64_t(at - recorded);
    return true;
  }
  return false;
}

// The Zip64 end record through the locator that stands just before the end record: where the
// locator says or, with bytes in front, right before the locator. True when it places its
// directory.
bool PlaceZip64(const ZipBytes& bytes, ZipEnd& end, bool& seen) {
  if (end.RecordAt < Zip64LocatorSize) return false;
  const std::uint64_t locatorAt = end.RecordAt - Zip64LocatorSize;
  std::uint8_t locator[Zip64LocatorSize];
  if (!bytes.ReadExactly(locatorAt, locator, sizeof locator) || Le32(locator) != Zip64LocatorSignature) return false;
  // Keeps the subtraction for the place right before the locator from wrapping.
  if (locatorAt < Zip64EndSize) return false;
  const std::uint64_t recorded = Le64(locator + 8);
  const std::uint64_t before = locatorAt - Zip64EndSize;
  for (std::uint64_t at : {recorded, before}) {
    std::uint8_t record[Zip64EndSize];
    if (at > before || !bytes.ReadExactly(at, record, sizeof record) || Le32(record) != Zip64EndSignature) continue;
    // Set even if the directory then cannot be placed, since FindZipEnd words its problem by it.
    seen = true;
    // Work on a copy: a record whose directory cannot be placed leaves end as it was, for the
    // second place or for the plain reading in FindZipEnd.
    ZipEnd candidate = end;
    candidate.Zip64 = true;
    candidate.DirectoryEnd = at;
    candidate.Entries = Le64(record + 32);
    candidate.DirectorySize = Le64(record + 40);
    candidate.DirectoryOffset = Le64(record + 48);
    // The distance between where the record was found and where the locator put it is the known
    // shift: recorded at 5000 but found at 5300, the directory is first looked for 300 bytes
    // further on.
    if (PlaceDirectory(bytes, candidate, at - recorded)) {
      end = std::move(candidate);
      return true;
    }
  }
  return false;
}

}  // namespace

// Clips the request at the end of the source and gives 0 from there on, so ReadAt is not asked for
// bytes beyond Size.
std::size_t ZipBytes::Read(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (offset >= Size || size == 0) return 0;
  return ReadAt(Source, offset, buffer, std::size_t(std::min<std::uint64_t>(size, Size - offset)));
}

bool ZipBytes::ReadExactly(std::uint64_t offset, void* buffer, std::size_t size) const {
  // The offset is compared first so that Size - offset cannot wrap; adding offset and size instead
  // could overflow on a hostile value.
  if (offset > Size || Size - offset < size) return false;
  return size == 0 || ReadAt(Source, offset, buffer, size) == size;
}

// Keeps the bare pointer, so the data must outlive the ZipBytes. The copying function checks no
// bounds itself and relies on Read and ReadExactly having done so.
ZipBytes ZipBytesInMemory(const std::uint8_t* data, std::size_t size) {
  ZipBytes bytes;
  bytes.Size = size;
  bytes.Source = data;
  bytes.ReadAt = [](const void* source, std::uint64_t offset, void* buffer, std::size_t count) -> std::size_t {
    std::memcpy(buffer, static_cast<const std::uint8_t*>(source) + offset, count);
    return count;
  };
  return bytes;
}

// Walks the fields, each a two-byte id, a two-byte size and the data, and gives the first with
// this id as a view into extra. A field running past the end stops the search, though a match
// before it is still found.
bool FindZipExtra(std::string_view extra, std::uint16_t id, std::string_view& field) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::size_t size = Le16(extra.data() + at + 2);
    if (at + 4 + size > extra.size()) return false;
    if (Le16(extra.data() + at) == id) {
      field = extra.substr(at + 4, size);
      return true;
    }
    at += 4 + size;
  }
  return false;
}

// Values stand in the field in a fixed order, but just those whose 32-bit field holds the marker.
// A null pointer means no eight bytes are there for that value: with offset alone wanted, it is
// read from byte 0, not byte 16.
bool TakeZip64Extra(std::string_view extra, std::uint64_t* uncompressed, std::uint64_t* compressed,
                    std::uint64_t* offset) {
  std::string_view field;
  if (!FindZipExtra(extra, Zip64ExtraId, field)) return false;
  std::size_t used = 0;
  for (std::uint64_t* value : {uncompressed, compressed, offset}) {
    if (value == nullptr) continue;
    // A field that is too short leaves the remaining values untouched, and the result is still
    // true: it says the field exists, not that all values were filled.
    if (used + 8 > field.size()) break;
    *value = Le64(field.data() + used);
    used += 8;
  }
  return true;
}

// The field is a flag byte, whose lowest bit says a modification time is present, then 32 bits of
// seconds. The DOS time decides their sign: 0x80000000 is 2147483648, in 2038, for an entry dated
// 2038-01-18 or later, and -2147483648, in 1901, for an earlier one.
bool ExtendedTimeFromField(std::string_view field, std::uint32_t dosDateTime, std::int64_t& time) {
  if (field.size() < 5 || (field[0] & 1) == 0) return false;
  constexpr std::uint32_t Dos2038 = (2038u - 1980u) << 25 | 1u << 21 | 18u << 16;  // 2038-01-18
  const std::uint32_t raw = Le32(field.data() + 1);
  time = dosDateTime >= Dos2038 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw));
  return true;
}

bool ExtendedTimeFromExtra(std::string_view extra, std::uint32_t dosDateTime, std::int64_t& time) {
  std::string_view field;
  return FindZipExtra(extra, ExtendedTimeId, field) && ExtendedTimeFromField(field, dosDateTime, time);
}

// Tries end records from the back of the file, because the signature may also occur by chance in a
// comment or in data. A candidate counts once its directory can be placed; otherwise the search
// goes on towards the front. Read problem only after Damaged: a rejected candidate may have set it
// before a later one was found.
ZipEndStatus FindZipEnd(const ZipBytes& bytes, ZipEnd& end, std::string& problem) {
  end = ZipEnd{};
  if (bytes.Size < EndRecordSize) return ZipEndStatus::NotZip;
  // The comment's length has 16 bits, so the record starts within the last 22 + 65535 = 65557
  // bytes.
  const std::size_t tailSize = std::size_t(std::min<std::uint64_t>(bytes.Size, EndRecordSize + MaxCommentLength));
  const std::uint64_t tailAt = bytes.Size - tailSize;
  std::vector<std::uint8_t> tail(tailSize);
  if (!bytes.ReadExactly(tailAt, tail.data(), tail.size())) return ZipEndStatus::NotZip;
  bool any = false;
  // Starts at the last place a whole record fits and includes 0: for a file of 22 bytes, i begins
  // at 1 and the body runs once with i = 0.
  for (std::size_t i = tailSize - EndRecordSize + 1; i-- > 0;) {
    const std::uint8_t* record = tail.data() + i;
    if (Le32(record) != ZipEndSignature) continue;
    ZipEnd candidate;
    candidate.RecordAt = tailAt + i;
    candidate.DirectoryEnd = candidate.RecordAt;
    candidate.Entries = Le16(record + 10);
    candidate.DirectorySize = Le32(record + 12);
    candidate.DirectoryOffset = Le32(record + 16);
    // The comment is cut at the end of the file, so a stated length that is too long never reads
    // outside tail.
    const std::size_t commentLength = std::min<std::size_t>(Le16(record + 20), tailSize - i - EndRecordSize);
    candidate.Comment.assign(reinterpret_cast<const char*>(record + EndRecordSize), commentLength);
    // The 32-bit fields hold the marker when the Zip64 end record has the real values.
    const bool marked = candidate.Entries == 0xFFFF || candidate.DirectorySize == ZipMarker32 ||
                        candidate.DirectoryOffset == ZipMarker32;
    bool zip64Seen = false;
    // Zip64 is tried first even without a marker. The plain fields are used just when none holds
    // the marker, which is no real count, size or offset.
    const bool placed = PlaceZip64(bytes, candidate, zip64Seen) || (!marked && PlaceDirectory(bytes, candidate, 0));
    if (placed) {
      end = std::move(candidate);
      return ZipEndStatus::Found;
    }
    // The reason is the last record's, the one an archive that is whole would have.
    if (!any) {
      problem = candidate.DirectorySize > candidate.DirectoryEnd && !zip64Seen
                    ? "the central directory is damaged"
                    : "the central directory is not where the archive says";
    }
    any = true;
  }
  return any ? ZipEndStatus::Damaged : ZipEndStatus::NotZip;
}

// The sum for End cannot overflow for an end that FindZipEnd filled, as PlaceDirectory accepts no
// start whose directory would pass DirectoryEnd.
ZipCentralReader::ZipCentralReader(const ZipBytes& bytes, const ZipEnd& end)
    : Bytes(bytes), Start(end.DirectoryStart), End(end.DirectoryStart + end.DirectorySize), At(end.DirectoryStart) {}

// Gives count bytes at the current position without moving it, or null when the directory ends
// sooner or the read fails. The pointer holds until the next call, which may refill the buffer.
const std::uint8_t* ZipCentralReader::Need(std::size_t count) {
  if (At > End || End - At < count) return nullptr;
  if (At < BufferAt || At + count > BufferAt + Buffer.size()) {
    // A refill starts at the current position, so a record cut by the old buffer's end becomes
    // whole. One record can be longer than a chunk, hence the larger of the two.
    const std::size_t want = std::size_t(std::min<std::uint64_t>(End - At, std::max(count, CursorChunk)));
    Buffer.resize(want);
    if (!Bytes.ReadExactly(At, Buffer.data(), want)) {
      // The resized buffer no longer matches BufferAt; emptied, it cannot be taken for valid data
      // by the next call.
      Buffer.clear();
      return nullptr;
    }
    BufferAt = At;
  }
  return Buffer.data() + (At - BufferAt);
}

// Needs the fixed header first to learn the three lengths, then the whole record. False means the
// end as well as damage; ReadZipCentralRecords asks Complete() which it was. Name and Extra are
// views into the reader's buffer, so use or copy them before the next call.
bool ZipCentralReader::Next(ZipCentralRecord& record) {
  const std::uint8_t* p = Need(ZipCentralHeaderSize);
  if (p == nullptr || Le32(p) != ZipCentralSignature) return false;
  const std::size_t nameLength = Le16(p + 28), extraLength = Le16(p + 30), commentLength = Le16(p + 32);
  const std::size_t length = ZipCentralHeaderSize + nameLength + extraLength + commentLength;
  // This may refill the buffer, so the earlier pointer must not be used after it.
  p = Need(length);
  if (p == nullptr) return false;
  record.HostSystem = p[5];
  record.Flags = Le16(p + 8);
  record.Method = Le16(p + 10);
  // With the date in the high half, two values compare in order of time, which
  // ExtendedTimeFromField relies on.
  record.DosDateTime = std::uint32_t(Le16(p + 14)) << 16 | Le16(p + 12);
  record.Crc = Le32(p + 16);
  record.CompressedSize = Le32(p + 20);
  record.Size = Le32(p + 24);
  record.ExternalAttributes = Le32(p + 38);
  record.LocalOffset = Le32(p + 42);
  record.Name = std::string_view(reinterpret_cast<const char*>(p + ZipCentralHeaderSize), nameLength);
  record.Extra = std::string_view(reinterpret_cast<const char*>(p + ZipCentralHeaderSize + nameLength), extraLength);
  TakeZip64Extra(record.Extra, record.Size == ZipMarker32 ? &record.Size : nullptr,
                 record.CompressedSize == ZipMarker32 ? &record.CompressedSize : nullptr,
                 record.LocalOffset == ZipMarker32 ? &record.LocalOffset : nullptr);
  At += length;
  return true;
}

// Without Zip64 the count is kept in 16 bits, so 70000 records agree with a stored 4464. A stored
// 0xFFFF may be the marker and agrees with any number.
bool ZipCountAgrees(const ZipEnd& end, std::uint64_t found) {
  return end.Zip64 ? found == end.Entries : (found & 0xFFFF) == end.Entries || end.Entries == 0xFFFF;
}

ZipDirectoryStatus ReadZipCentralRecords(const ZipBytes& bytes, const ZipEnd& end, ZipDirectory& directory,
                                         std::string& problem, const ZipDirectoryOptions& options) {
  directory = ZipDirectory{};
  directory.FileSize = bytes.Size;
  directory.DirectoryStart = end.DirectoryStart;
  // A negative shift becomes 0 here; ReadZipCentralDirectory refuses it before calling.
  directory.Shift = end.Shift > 0 ? std::uint64_t(end.Shift) : 0;
  directory.Irregular = directory.Shift != 0;
  directory.Comment = end.Comment;
  // Room for the records the directory can hold, so that the lists never grow by doubling.
  const std::uint64_t directoryBytes = std::min(end.DirectorySize, options.MostBytes);
  std::uint64_t mostEntries = directoryBytes / ZipCentralHeaderSize;
  // The stated count is used just when the directory's bytes could hold that many headers, so a
  // false one cannot force a huge reservation.
  if ((end.Zip64 || end.Entries != 0xFFFF) && end.Entries <= mostEntries) mostEntries = end.Entries;
  directory.Entries.reserve(std::size_t(mostEntries));
  directory.Names.reserve(
      std::size_t(std::min<std::uint64_t>(directoryBytes - mostEntries * ZipCentralHeaderSize, UINT32_MAX)));
  ZipCentralReader reader(bytes, end);
  ZipCentralRecord record;
  std::string hostName;
  bool full = false;
  while (reader.Next(record)) {
    // The record that crosses the limit is not stored, and the result is Damaged, with the entries
    // before it left in the directory.
    if (reader.Read() > options.MostBytes) {
      full = true;
      break;
    }
    ZipDirectoryEntry entry;
    entry.LocalOffset = record.LocalOffset;
    entry.CompressedSize = record.CompressedSize;
    entry.Size = record.Size;
    entry.Crc = record.Crc;
    entry.DosDateTime = record.DosDateTime;
    entry.ExternalAttributes = record.ExternalAttributes;
    entry.NameLength = std::uint16_t(record.Name.size());
    entry.Method = record.Method;
    entry.Flags = record.Flags;
    entry.HostSystem = record.HostSystem;
    std::string& names = directory.Names;
    // NameOffset has 32 bits, so the shared string must not outgrow them.
    if (names.size() + record.Name.size() > UINT32_MAX) {
      full = true;
      break;
    }
    entry.NameOffset = std::uint32_t(names.size());
    names += record.Name;
    if (options.DecodeName != nullptr) {
      hostName.clear();
      // ZipEntries has two bits for the form; a larger value would spill into its other flags.
      entry.NameForm = options.DecodeName(record.Name, record.Flags, record.HostSystem, record.Extra, hostName) & 3;
      // Kept only where it differs from the stored bytes.
      if (hostName != record.Name) {
        if (names.size() + HostLengthSize + hostName.size() > UINT32_MAX) {
          full = true;
          break;
        }
        const auto length = std::uint32_t(hostName.size());
        names.append(reinterpret_cast<const char*>(&length), HostLengthSize);
        names += hostName;
        entry.HostNameApart = true;
      }
    }
    std::int64_t time = 0;
    // Without such a field time stays 0, which ZipEntries can keep in its narrow form.
    entry.HasUnixTime = ExtendedTimeFromExtra(record.Extra, record.DosDateTime, time);
    entry.UnixTime = time;
    directory.Entries.push_back(entry);
  }
  if (full || !reader.Complete() || !ZipCountAgrees(end, directory.Entries.size())) {
    problem = "the central directory is damaged";
    return ZipDirectoryStatus::Damaged;
  }
  // Not shrunk: a copy would briefly hold the names twice, and room never written costs nothing.
  return ZipDirectoryStatus::Ok;
}

// On failure before the records are read, directory is empty but for FileSize.
ZipDirectoryStatus ReadZipCentralDirectory(const ZipBytes& bytes, ZipDirectory& directory, std::string& problem,
                                           const ZipDirectoryOptions& options) {
  directory = ZipDirectory{};
  directory.FileSize = bytes.Size;
  ZipEnd end;
  switch (FindZipEnd(bytes, end, problem)) {
    case ZipEndStatus::Found: break;
    case ZipEndStatus::NotZip: return ZipDirectoryStatus::NotZip;
    case ZipEndStatus::Damaged: return ZipDirectoryStatus::Damaged;
  }
  // A directory found before its recorded offset, say at 800 instead of 900, cannot be explained
  // by bytes put in front of the archive.
  if (end.Shift < 0) {
    problem = "the central directory is not where the archive says";
    return ZipDirectoryStatus::Damaged;
  }
  return ReadZipCentralRecords(bytes, end, directory, problem, options);
}

namespace {

// NameFormShift is a distance, not a mask, though it equals HostNameApartBit: form 3 with a Unix
// time packs as 3 << 2 | 1 = 13.
enum PackedBits : std::uint8_t {
  HasUnixTimeBit = 1,
  HostNameApartBit = 2,
  NameFormShift = 2,     // two bits
  IsWideBit = 16,        // the offset, sizes and time are in the wide table
  TimeNegativeBit = 32,  // the time is the low 32 bits read as signed
};

bool Fits32(std::uint64_t value) { return value <= UINT32_MAX; }
// A time from an extended-time field always fits: 32 bits read signed or unsigned.
bool TimeFits(std::int64_t time) { return time >= INT32_MIN && time <= std::int64_t(UINT32_MAX); }

}  // namespace

// Offset, sizes and time are stored in 32 bits if all four fit; if one does not, all four go to
// the wide table.
void ZipEntries::push_back(const ZipDirectoryEntry& entry) {
  PackedEntry packed{};
  packed.Crc = entry.Crc;
  packed.DosDateTime = entry.DosDateTime;
  packed.ExternalAttributes = entry.ExternalAttributes;
  packed.NameOffset = entry.NameOffset;
  packed.NameLength = entry.NameLength;
  packed.Method = entry.Method;
  packed.Flags = entry.Flags;
  packed.HostSystem = entry.HostSystem;
  packed.Bits = std::uint8_t((entry.HasUnixTime ? HasUnixTimeBit : 0) | (entry.HostNameApart ? HostNameApartBit : 0) |
                             entry.NameForm << NameFormShift);
  if (Fits32(entry.LocalOffset) && Fits32(entry.CompressedSize) && Fits32(entry.Size) && TimeFits(entry.UnixTime)) {
    packed.LocalOffset = std::uint32_t(entry.LocalOffset);
    packed.CompressedSize = std::uint32_t(entry.CompressedSize);
    packed.Size = std::uint32_t(entry.Size);
    // -1 and 4294967295 both become 0xFFFFFFFF here; TimeNegativeBit tells them apart on reading.
    packed.UnixTime = std::uint32_t(entry.UnixTime);
    if (entry.UnixTime < 0) packed.Bits |= TimeNegativeBit;
  } else {
    packed.Bits |= IsWideBit;
    // For a wide entry this field holds the index in Wide, so it must be set before the values are
    // pushed.
    packed.LocalOffset = std::uint32_t(Wide.size());
    Wide.push_back({entry.LocalOffset, entry.CompressedSize, entry.Size, entry.UnixTime});
  }
  Packed.push_back(packed);
}

// Undoes push_back and returns a rebuilt copy, so changing the result does not change the list.
ZipDirectoryEntry ZipEntries::operator[](std::size_t i) const {
  const PackedEntry& packed = Packed[i];
  ZipDirectoryEntry entry;
  if (packed.Bits & IsWideBit) {
    const WideValues& wide = Wide[packed.LocalOffset];
    entry.LocalOffset = wide.LocalOffset;
    entry.CompressedSize = wide.CompressedSize;
    entry.Size = wide.Size;
    entry.UnixTime = wide.UnixTime;
  } else {
    entry.LocalOffset = packed.LocalOffset;
    entry.CompressedSize = packed.CompressedSize;
    entry.Size = packed.Size;
    entry.UnixTime =
        packed.Bits & TimeNegativeBit ? std::int64_t(std::int32_t(packed.UnixTime)) : std::int64_t(packed.UnixTime);
  }
  entry.Crc = packed.Crc;
  entry.DosDateTime = packed.DosDateTime;
  entry.ExternalAttributes = packed.ExternalAttributes;
  entry.NameOffset = packed.NameOffset;
  entry.NameLength = packed.NameLength;
  entry.Method = packed.Method;
  entry.Flags = packed.Flags;
  entry.HostSystem = packed.HostSystem;
  entry.HasUnixTime = (packed.Bits & HasUnixTimeBit) != 0;
  entry.HostNameApart = (packed.Bits & HostNameApartBit) != 0;
  entry.NameForm = (packed.Bits >> NameFormShift) & 3;
  return entry;
}

// Gives the offset without rebuilding the whole entry; it must follow the same wide rule as
// operator[].
std::uint64_t ZipEntries::LocalOffsetOf(std::size_t i) const {
  const PackedEntry& packed = Packed[i];
  return packed.Bits & IsWideBit ? Wide[packed.LocalOffset].LocalOffset : packed.LocalOffset;
}

// A host name kept apart follows the stored name and its own length: with NameOffset 100 and
// NameLength 5, the length is at 105 and the name at 109.
void EntryHostNameSpan(const ZipDirectory& directory, const ZipDirectoryEntry& entry, std::uint64_t& offset,
                       std::uint64_t& length) {
  offset = entry.NameOffset;
  length = entry.NameLength;
  if (!entry.HostNameApart) return;
  std::uint32_t apart = 0;
  // Copied rather than read through a pointer, as the length may stand at an unaligned address.
  std::memcpy(&apart, directory.Names.data() + offset + length, HostLengthSize);
  offset += length + HostLengthSize;
  length = apart;
}

std::string EntryHostName(const ZipDirectory& directory, const ZipDirectoryEntry& entry) {
  std::uint64_t offset = 0, length = 0;
  EntryHostNameSpan(directory, entry, offset, length);
  return directory.Names.substr(std::size_t(offset), std::size_t(length));
}

bool ZipEntryIsFolder(const ZipDirectory& directory, const ZipDirectoryEntry& entry) {
  constexpr std::uint32_t DosDirectory = 0x10;
  // Also keeps the index of the last character below from falling before the name.
  if (entry.NameLength == 0) return false;
  if (directory.Names[entry.NameOffset + entry.NameLength - 1] == '/') return true;
  // Without a closing slash the DOS attribute counts only for an entry with no data; one that has
  // data is treated as a file.
  return (entry.ExternalAttributes & DosDirectory) != 0 && entry.Size == 0 && entry.CompressedSize == 0;
}
