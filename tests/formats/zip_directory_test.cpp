// The ZIP directory parser on archives built byte by byte in memory: where it finds the end
// record and the central directory (stubs, Zip64, a false end record, damage), the entries'
// whole values as the packed store gives them back, and counts past 65535.
#include "formats/zip_directory.h"

#include <gtest/gtest.h>

#include "../archive/archive_fixture.h"
#include "formats/bytes.h"

namespace {

using archive_test::Bytes;
using archive_test::PutLe;
using archive_test::ZipArchive;
using archive_test::ZipPart;

const std::vector<ZipPart> TwoParts = {{.Name = "A.TXT", .Data = "alpha"}, {.Name = "DIR/B.TXT", .Data = "beta!"}};

Bytes Stub(std::size_t size) { return Bytes(size, 'x'); }

// The archive with its end record replaced by a Zip64 end record, its locator and an end
// record whose fields all hold the marker. Offsets count from after `stub` bytes put in front.
Bytes Zip64Archive(const std::vector<ZipPart>& parts, std::size_t stub) {
  Bytes out = ZipArchive(parts, {.Prefix = Stub(stub)});
  const std::uint8_t* end = out.data() + out.size() - 22;
  const std::uint64_t centralSize = Le32(end + 12), centralAt = Le32(end + 16);
  out.resize(out.size() - 22);
  const std::uint64_t recordAt = out.size() - stub;
  PutLe(out, 0x06064B50, 4);
  PutLe(out, 44, 8);
  PutLe(out, 45, 2);
  PutLe(out, 45, 2);
  PutLe(out, 0, 8);  // this disk, the directory's disk
  PutLe(out, parts.size(), 8);
  PutLe(out, parts.size(), 8);
  PutLe(out, centralSize, 8);
  PutLe(out, centralAt, 8);
  PutLe(out, 0x07064B50, 4);
  PutLe(out, 0, 4);
  PutLe(out, recordAt, 8);
  PutLe(out, 1, 4);
  PutLe(out, 0x06054B50, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0xFFFF, 2);
  PutLe(out, 0xFFFF, 2);
  PutLe(out, 0xFFFFFFFF, 4);
  PutLe(out, 0xFFFFFFFF, 4);
  PutLe(out, 0, 2);
  return out;
}

// An end record at the very end of the file whose directory is nowhere: what a comment, or a
// stored member, may hold.
Bytes WithFalseEndRecord(Bytes archive) {
  PutLe(archive, 0x06054B50, 4);
  PutLe(archive, 0, 4);
  PutLe(archive, 3, 2);
  PutLe(archive, 3, 2);
  PutLe(archive, 200, 4);
  PutLe(archive, 7, 4);
  PutLe(archive, 0, 2);
  return archive;
}

// The front of the file cut off: the directory lies before where its record says.
Bytes CutFront(Bytes archive, std::size_t cut) {
  archive.erase(archive.begin(), archive.begin() + std::ptrdiff_t(cut));
  return archive;
}

TEST(ZipEnd, FindsTheDirectoryWhereverTheArchiveWasPut) {
  const std::size_t plainCentral = 2 * 30 + 5 + 9 + 10;  // both local headers, names and data
  const struct {
    const char* Title;
    Bytes Archive;
    std::uint64_t Start;
    std::int64_t Shift;
    bool Zip64;
  } cases[] = {
      {"as written", ZipArchive(TwoParts), plainCentral, 0, false},
      {"behind a stub, offsets not adjusted", ZipArchive(TwoParts, {.Prefix = Stub(300)}), 300 + plainCentral, 300,
       false},
      {"behind a stub, offsets adjusted", ZipArchive(TwoParts, {.Prefix = Stub(300), .Adjusted = true}),
       300 + plainCentral, 0, false},
      {"a false end record behind the real one", WithFalseEndRecord(ZipArchive(TwoParts)), plainCentral, 0, false},
      {"front cut off", CutFront(ZipArchive(TwoParts), 30 + 5 + 5), plainCentral - 40, -40, false},
      {"Zip64", Zip64Archive(TwoParts, 0), plainCentral, 0, true},
      {"Zip64 behind a stub", Zip64Archive(TwoParts, 1000), 1000 + plainCentral, 1000, true},
  };
  for (const auto& c : cases) {
    const ZipBytes bytes = ZipBytesInMemory(c.Archive.data(), c.Archive.size());
    ZipEnd end;
    std::string problem;
    ASSERT_EQ(FindZipEnd(bytes, end, problem), ZipEndStatus::Found) << c.Title << ": " << problem;
    EXPECT_EQ(end.DirectoryStart, c.Start) << c.Title;
    EXPECT_EQ(end.Shift, c.Shift) << c.Title;
    EXPECT_EQ(end.Zip64, c.Zip64) << c.Title;
    EXPECT_EQ(end.Entries, 2u) << c.Title;
    // The programs read the same directory, except one that lies before its recorded place.
    ZipDirectory directory;
    const ZipDirectoryStatus status = ReadZipCentralDirectory(bytes, directory, problem);
    if (c.Shift < 0) {
      EXPECT_EQ(status, ZipDirectoryStatus::Damaged) << c.Title;
      continue;
    }
    ASSERT_EQ(status, ZipDirectoryStatus::Ok) << c.Title << ": " << problem;
    ASSERT_EQ(directory.Entries.size(), 2u) << c.Title;
    EXPECT_EQ(directory.Shift, std::uint64_t(c.Shift)) << c.Title;
    EXPECT_EQ(EntryName(directory, directory.Entries[1]), "DIR/B.TXT") << c.Title;
    // The second member's header stands 44 bytes before the directory.
    EXPECT_EQ(directory.Entries[1].LocalOffset + directory.Shift, c.Start - 44) << c.Title;
    EXPECT_EQ(directory.Entries[1].Crc, archive_test::Crc32Of("beta!")) << c.Title;
  }
}

TEST(ZipEnd, ArchivesWithoutAPlaceableDirectory) {
  Bytes pointsAway = ZipArchive(TwoParts);
  pointsAway[84] = 'X';  // no central record where it says, nor right before the end record
  Bytes tooLarge = ZipArchive(TwoParts);
  tooLarge[tooLarge.size() - 8] = 0x7F;  // the directory's size, now past the end record's place
  const struct {
    const char* Title;
    Bytes Archive;
    ZipEndStatus Status;
    const char* Problem;
  } cases[] = {
      {"no end record", Bytes(5000, 'P'), ZipEndStatus::NotZip, ""},
      {"shorter than an end record", Bytes(21, 0), ZipEndStatus::NotZip, ""},
      {"the directory is not where it says", pointsAway, ZipEndStatus::Damaged,
       "the central directory is not where the archive says"},
      {"the directory is larger than what lies before", tooLarge, ZipEndStatus::Damaged,
       "the central directory is damaged"},
  };
  for (const auto& c : cases) {
    ZipEnd end;
    std::string problem;
    EXPECT_EQ(FindZipEnd(ZipBytesInMemory(c.Archive.data(), c.Archive.size()), end, problem), c.Status) << c.Title;
    EXPECT_EQ(problem, c.Problem) << c.Title;
  }
}

TEST(ZipDirectory, Zip64ExtraFieldsGiveTheWholeValues) {
  // The Zip64 field holds, in order, only the values whose 32-bit fields hold the marker.
  Bytes extra;
  PutLe(extra, 0x0001, 2);
  PutLe(extra, 24, 2);
  PutLe(extra, 5ull << 30, 8);
  PutLe(extra, (5ull << 30) + 17, 8);
  PutLe(extra, 6ull << 30, 8);
  ZipPart part{.Name = "HUGE.BIN", .Data = "x", .CentralExtra = std::string(extra.begin(), extra.end())};
  Bytes archive = ZipArchive({part});
  // Set the central record's sizes and offset to the marker.
  const std::size_t central = archive.size() - 22 - (46 + 8 + 28);
  for (std::size_t field : {20, 24, 42})
    for (std::size_t i = 0; i < 4; ++i) archive[central + field + i] = 0xFF;
  ZipDirectory directory;
  std::string problem;
  ASSERT_EQ(ReadZipCentralDirectory(ZipBytesInMemory(archive.data(), archive.size()), directory, problem),
            ZipDirectoryStatus::Ok)
      << problem;
  const ZipDirectoryEntry entry = directory.Entries[0];
  EXPECT_EQ(entry.Size, 5ull << 30);
  EXPECT_EQ(entry.CompressedSize, (5ull << 30) + 17);
  EXPECT_EQ(entry.LocalOffset, 6ull << 30);
  EXPECT_EQ(EntryName(directory, entry), "HUGE.BIN");
}

TEST(ZipDirectory, PackedEntriesGiveBackEveryValue) {
  const struct {
    std::uint64_t Offset, Compressed, Size;
    std::int64_t Time;
  } cases[] = {
      {0, 0, 0, 0},
      {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX},  // the largest that stay packed
      {1ull << 32, 7, 7, -1},                            // an offset past 4 GiB
      {12, UINT64_MAX, 1ull << 40, INT32_MIN},
      {12, 7, 7, -(1ll << 40)},  // a time no extended-time field gives
      {UINT64_MAX, 0, 0, INT64_MAX},
  };
  ZipEntries entries;
  std::uint32_t n = 0;
  for (const auto& c : cases) {
    ZipDirectoryEntry e;
    e.LocalOffset = c.Offset;
    e.CompressedSize = c.Compressed;
    e.Size = c.Size;
    e.UnixTime = c.Time;
    e.Crc = 0xDEADBEEF - n;
    e.DosDateTime = 0x5A8C6000 + n;
    e.ExternalAttributes = 0x81A40000 | n;
    e.NameOffset = 1000 * n;
    e.NameLength = std::uint16_t(65535 - n);
    e.Method = std::uint16_t(99 + n);
    e.Flags = std::uint16_t(0x0809 + n);
    e.HostSystem = std::uint8_t(3 + n);
    e.HasUnixTime = n % 2 == 0;
    e.HostNameApart = n % 3 == 0;
    e.NameForm = n % 4;
    entries.push_back(e);
    ++n;
  }
  ASSERT_EQ(entries.size(), std::size(cases));
  n = 0;
  for (const ZipDirectoryEntry& e : entries) {
    const auto& c = cases[n];
    SCOPED_TRACE(n);
    EXPECT_EQ(e.LocalOffset, c.Offset);
    EXPECT_EQ(entries.LocalOffsetOf(n), c.Offset);
    EXPECT_EQ(e.CompressedSize, c.Compressed);
    EXPECT_EQ(e.Size, c.Size);
    EXPECT_EQ(e.UnixTime, c.Time);
    EXPECT_EQ(e.Crc, 0xDEADBEEF - n);
    EXPECT_EQ(e.DosDateTime, 0x5A8C6000 + n);
    EXPECT_EQ(e.ExternalAttributes, 0x81A40000 | n);
    EXPECT_EQ(e.NameOffset, 1000 * n);
    EXPECT_EQ(e.NameLength, 65535 - n);
    EXPECT_EQ(e.Method, 99 + n);
    EXPECT_EQ(e.Flags, 0x0809 + n);
    EXPECT_EQ(e.HostSystem, 3 + n);
    EXPECT_EQ(e.HasUnixTime, n % 2 == 0);
    EXPECT_EQ(e.HostNameApart, n % 3 == 0);
    EXPECT_EQ(e.NameForm, n % 4);
    ++n;
  }
}

TEST(ZipDirectory, CountsAndDamage) {
  // Writers without Zip64 let a count past 65535 wrap; the records decide.
  std::vector<ZipPart> many(65537);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].Name = std::to_string(i);
  const Bytes wrapped = ZipArchive(many);
  ZipDirectory directory;
  std::string problem;
  ASSERT_EQ(ReadZipCentralDirectory(ZipBytesInMemory(wrapped.data(), wrapped.size()), directory, problem),
            ZipDirectoryStatus::Ok)
      << problem;
  ASSERT_EQ(directory.Entries.size(), 65537u);
  EXPECT_EQ(EntryName(directory, directory.Entries.back()), "65536");

  // A record cut short: the entries before it come with the damage.
  Bytes cut = ZipArchive(TwoParts);
  const std::size_t second = cut.size() - 22 - (46 + 9);
  cut[second + 28] = 200;  // the second record's name now runs into the end record
  ASSERT_EQ(ReadZipCentralDirectory(ZipBytesInMemory(cut.data(), cut.size()), directory, problem),
            ZipDirectoryStatus::Damaged);
  EXPECT_EQ(problem, "the central directory is damaged");
  ASSERT_EQ(directory.Entries.size(), 1u);
  EXPECT_EQ(EntryName(directory, directory.Entries[0]), "A.TXT");
}

}  // namespace
