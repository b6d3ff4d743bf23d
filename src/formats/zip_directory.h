// A ZIP archive's directory, read by one parser for the contents viewer and the ZIP programs:
// the end record (and the Zip64 end record its locator points to), the central directory's
// entries with their 64-bit sizes and whole names, and the extra fields they carry. Bytes in
// front of the archive (a program stub, offsets not adjusted) are found from where the central
// directory really is, and every offset is read shifted by them. Nothing is read outside the
// file; the parser keeps no state of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The archive's bytes, read only through ReadAt: a file (the DOS view, pread) or memory.
struct ZipBytes {
  std::uint64_t Size = 0;
  // Reads up to size bytes at offset into buffer and returns how many it read: fewer only at
  // the end of the file or on an error.
  std::size_t (*ReadAt)(const void* source, std::uint64_t offset, void* buffer, std::size_t size) = nullptr;
  const void* Source = nullptr;

  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t size) const;
  // True when all size bytes at offset are there and were read.
  bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t size) const;
};
// Bytes held in memory (tests, fuzzing); data must outlive the result.
ZipBytes ZipBytesInMemory(const std::uint8_t* data, std::size_t size);

constexpr std::uint32_t ZipLocalSignature = 0x04034B50;       // "PK" 03h 04h
constexpr std::uint32_t ZipCentralSignature = 0x02014B50;     // "PK" 01h 02h
constexpr std::uint32_t ZipEndSignature = 0x06054B50;         // "PK" 05h 06h
constexpr std::uint32_t ZipDescriptorSignature = 0x08074B50;  // "PK" 07h 08h, optional
constexpr std::size_t ZipLocalHeaderSize = 30;
constexpr std::size_t ZipCentralHeaderSize = 46;
// A 32-bit field that holds this has its value in the Zip64 extra field.
constexpr std::uint32_t ZipMarker32 = 0xFFFFFFFF;

// ---- Extra fields: id, length, data, one after another.

constexpr std::uint16_t Zip64ExtraId = 0x0001;
// The extended-time field: a flag byte, then the modification time in UTC when bit 0 is set.
constexpr std::uint16_t ExtendedTimeId = 0x5455;

// The data of the first field with the id; false when there is none (or the fields are cut
// before it).
bool FindZipExtra(std::string_view extra, std::uint16_t id, std::string_view& field);
// The Zip64 field replaces, in the order uncompressed size, compressed size, local header
// offset, each 32-bit field that holds the marker: pass null for a field that does not. False
// when there is no Zip64 field.
bool TakeZip64Extra(std::string_view extra, std::uint64_t* uncompressed, std::uint64_t* compressed,
                    std::uint64_t* offset);
// The extended-time field's time. Its 32 bits are signed, except for a member whose DOS date is
// past 2038-01-18: writers that count to 2106 wrote it unsigned.
bool ExtendedTimeFromField(std::string_view field, std::uint32_t dosDateTime, std::int64_t& time);
// The same, searched among the extra fields of one header.
bool ExtendedTimeFromExtra(std::string_view extra, std::uint32_t dosDateTime, std::int64_t& time);

// ---- The end record.

struct ZipEnd {
  std::uint64_t RecordAt = 0;         // where the end record starts
  std::uint64_t DirectoryEnd = 0;     // where the central directory ends: its Zip64 end record, else the end record
  bool Zip64 = false;                 // the counts and places are the Zip64 end record's
  std::uint64_t Entries = 0;          // as recorded: 16 bits wide without Zip64
  std::uint64_t DirectorySize = 0;    // as recorded
  std::uint64_t DirectoryOffset = 0;  // as recorded
  std::uint64_t DirectoryStart = 0;   // where the central directory really starts
  // Bytes the offsets do not count: DirectoryStart - DirectoryOffset. Below 0 when the
  // directory lies before where its record says (bytes cut from the front).
  std::int64_t Shift = 0;
  std::string Comment;  // the archive's comment, cut at the end of the file
};

enum class ZipEndStatus { Found, NotZip, Damaged };

// Searches the last 64 KiB of the file from its end for an end record whose central directory
// is where it says or right before the record that follows it; the last such one counts.
// NotZip without any end record; Damaged, with the reason in problem, when none of them places
// its directory.
ZipEndStatus FindZipEnd(const ZipBytes& bytes, ZipEnd& end, std::string& problem);

// ---- The central directory.

// One central record as stored, its Zip64 values applied. The views point into the reader's
// buffer and hold until the next record is read.
struct ZipCentralRecord {
  std::uint64_t LocalOffset = 0;  // as recorded: add the end record's Shift
  std::uint64_t CompressedSize = 0;
  std::uint64_t Size = 0;
  std::uint32_t Crc = 0;
  std::uint32_t DosDateTime = 0;  // date high word, time low word
  std::uint32_t ExternalAttributes = 0;
  std::uint16_t Flags = 0;  // bit 0 encrypted, bit 3 streamed, bit 11 name in UTF-8
  std::uint16_t Method = 0;
  std::uint8_t HostSystem = 0;  // high byte of "version made by": 0 DOS, 3 Unix
  std::string_view Name;        // the stored name, whole
  std::string_view Extra;
};

// Reads the central directory record by record through a buffer of its own.
class ZipCentralReader {
 public:
  ZipCentralReader(const ZipBytes& bytes, const ZipEnd& end);
  // The next record; false at the directory's end or where a record is damaged or cut.
  bool Next(ZipCentralRecord& record);
  // True when the records read fill the directory exactly.
  bool Complete() const { return At == End; }
  // Bytes of the directory read as records.
  std::uint64_t Read() const { return At - Start; }

 private:
  const std::uint8_t* Need(std::size_t count);

  const ZipBytes& Bytes;
  std::uint64_t Start, End, At;
  std::vector<std::uint8_t> Buffer;
  std::uint64_t BufferAt = 0;
};

// True when the count of records found is the one the end record gives. Writers without Zip64
// let a count above 65535 wrap (or put FFFFh): the records decide then.
bool ZipCountAgrees(const ZipEnd& end, std::uint64_t found);

// ---- The directory held whole, compactly: one packed entry per member, every name in one buffer.

// A member as the directory gives it.
struct ZipDirectoryEntry {
  std::uint64_t LocalOffset = 0;  // as recorded (add ZipDirectory::Shift)
  std::uint64_t CompressedSize = 0;
  std::uint64_t Size = 0;
  std::int64_t UnixTime = 0;  // the extended-time field's modification time, seconds since 1970 UTC
  std::uint32_t Crc = 0;
  std::uint32_t DosDateTime = 0;  // date high word, time low word
  std::uint32_t ExternalAttributes = 0;
  std::uint32_t NameOffset = 0;  // into ZipDirectory::Names
  std::uint16_t NameLength = 0;
  std::uint16_t Method = 0;
  std::uint16_t Flags = 0;       // bit 0 encrypted, bit 11 name in UTF-8
  std::uint8_t HostSystem = 0;   // high byte of "version made by": 0 DOS, 3 Unix
  bool HasUnixTime : 1 = false;  // an extended-time field gave UnixTime
  // The name as the host takes it (in UTF-8) is the stored name's own bytes where they are
  // that already; else it follows them in ZipDirectory::Names, after its length (4 bytes).
  bool HostNameApart : 1 = false;
  std::uint8_t NameForm : 2 = 0;  // what the name decoder said the stored name is
};

// The entries of a directory, read by value: each is held in 40 bytes, and the few whose
// offset, sizes or time need more than 32 bits keep those in a table beside. Seventy thousand
// members then cost under 3 MB.
class ZipEntries {
 public:
  std::size_t size() const { return Packed.size(); }
  bool empty() const { return Packed.empty(); }
  void reserve(std::size_t count) { Packed.reserve(count); }
  void push_back(const ZipDirectoryEntry& entry);
  ZipDirectoryEntry operator[](std::size_t i) const;
  ZipDirectoryEntry front() const { return (*this)[0]; }
  ZipDirectoryEntry back() const { return (*this)[size() - 1]; }
  std::uint64_t LocalOffsetOf(std::size_t i) const;

  class Iterator {
   public:
    Iterator(const ZipEntries& entries, std::size_t at) : Entries(&entries), At(at) {}
    ZipDirectoryEntry operator*() const { return (*Entries)[At]; }
    Iterator& operator++() {
      ++At;
      return *this;
    }
    bool operator==(const Iterator& other) const { return At == other.At; }

   private:
    const ZipEntries* Entries;
    std::size_t At;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size()); }

 private:
  struct PackedEntry {
    std::uint32_t LocalOffset;  // low 32 bits; with IsWide the index into Wide
    std::uint32_t CompressedSize;
    std::uint32_t Size;
    std::uint32_t UnixTime;  // the low 32 bits; TimeNegative gives the rest
    std::uint32_t Crc;
    std::uint32_t DosDateTime;
    std::uint32_t ExternalAttributes;
    std::uint32_t NameOffset;
    std::uint16_t NameLength;
    std::uint16_t Method;
    std::uint16_t Flags;
    std::uint8_t HostSystem;
    std::uint8_t Bits;  // the flags below
  };
  static_assert(sizeof(PackedEntry) == 40);
  struct WideValues {
    std::uint64_t LocalOffset, CompressedSize, Size;
    std::int64_t UnixTime;
  };
  std::vector<PackedEntry> Packed;
  std::vector<WideValues> Wide;
};

struct ZipDirectory {
  std::uint64_t FileSize = 0;
  std::uint64_t Shift = 0;           // bytes in front of what the offsets count from
  std::uint64_t DirectoryStart = 0;  // where the central directory really starts
  bool Irregular = false;            // read shifted
  ZipEntries Entries;
  std::string Names;  // every stored name, one after another, and host names unlike them
  std::string Comment;
};

enum class ZipDirectoryStatus { Ok, NotZip, Damaged };

// What a stored name means on the host: the decoder gives the host name (UTF-8) and a form
// (0 to 3) that the entry keeps.
using ZipNameDecoder = std::uint8_t (*)(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem,
                                        std::string_view extra, std::string& hostName);

struct ZipDirectoryOptions {
  ZipNameDecoder DecodeName = nullptr;   // null: host names are the stored names
  std::uint64_t MostBytes = UINT64_MAX;  // records past this many directory bytes are not read
};

// Reads the end record and the central directory. Damaged comes with the reason in problem and
// the entries before the damage; a directory before its recorded place is damaged.
ZipDirectoryStatus ReadZipCentralDirectory(const ZipBytes& bytes, ZipDirectory& directory, std::string& problem,
                                           const ZipDirectoryOptions& options = {});
// The records of the directory the end record places; the directory's Shift stays 0 when the
// end's is negative (the caller holds that one).
ZipDirectoryStatus ReadZipCentralRecords(const ZipBytes& bytes, const ZipEnd& end, ZipDirectory& directory,
                                         std::string& problem, const ZipDirectoryOptions& options = {});

inline std::string_view EntryStoredName(const ZipDirectory& directory, const ZipDirectoryEntry& entry) {
  return std::string_view(directory.Names).substr(entry.NameOffset, entry.NameLength);
}
inline std::string EntryName(const ZipDirectory& directory, const ZipDirectoryEntry& entry) {
  return std::string(EntryStoredName(directory, entry));
}
// The name extraction writes, listings show and the host's user types.
std::string EntryHostName(const ZipDirectory& directory, const ZipDirectoryEntry& entry);
// Where that name lies in ZipDirectory::Names.
void EntryHostNameSpan(const ZipDirectory& directory, const ZipDirectoryEntry& entry, std::uint64_t& offset,
                       std::uint64_t& length);

// A folder entry: its name ends in "/", or it carries the MS-DOS directory attribute (10h, the
// low byte of the external attributes) and holds no data, as some writers store folders.
bool ZipEntryIsFolder(const ZipDirectory& directory, const ZipDirectoryEntry& entry);
