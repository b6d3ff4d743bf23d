// ZIP archives as other writers make them: bytes in front of the first record, padding between
// records, sizes past 2 GiB with and without Zip64, long and UTF-8 names, folder entries, and
// archives with more members than the store holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "archive/arc_directory.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/zip_local_headers.h"
#include "archive_fixture.h"

namespace {

using namespace archive_test;

Bytes RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (std::uint8_t& b : out) b = std::uint8_t(random());
  return out;
}

class ZipLayouts : public ArchiveFixture {};

TEST_F(ZipLayouts, PrefixAndPaddingLeaveEveryMemberListed) {
  const std::vector<ZipPart> plain = {
      {.Name = "ONE.TXT", .Data = "first member"},
      {.Name = "DIR/TWO.TXT", .Data = std::string(5000, '2')},
      {.Name = "THREE.TXT", .Data = "3"},
  };
  std::vector<ZipPart> streamed = plain;
  for (ZipPart& part : streamed) {
    part.Flags = 8;
    part.CompressedField = 0;
    part.UncompressedField = 0;
  }
  const Bytes stub = RandomBytes(30000, 20);
  const struct {
    const char* What;
    Bytes File;
  } cases[] = {
      {"plain", ZipArchive(plain)},
      {"30,000 random bytes in front, offsets not adjusted", ZipArchive(plain, {.Prefix = stub})},
      {"stub in front, offsets adjusted", ZipArchive(plain, {.Prefix = stub, .Adjusted = true})},
      {"padding between members", ZipArchive(plain, {.Padding = 100})},
      {"prefix and padding", ZipArchive(plain, {.Prefix = stub, .Padding = 4096})},
      {"streamed members behind a prefix: sizes from the shifted central directory",
       ZipArchive(streamed, {.Prefix = stub})},
      {"streamed members, padded", ZipArchive(streamed, {.Padding = 64})},
      {"a stub that begins like a ZIP record", ZipArchive(plain, {.Prefix = Joined({Bytes{'P', 'K', 9, 9}, stub})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(ReadZipDirectory(Write("CASE.ZIP", c.File)), 3);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(MemberName(k), plain[k - 1].Name);
      EXPECT_EQ(Copy(ZipMember(k).UncompressedSize), plain[k - 1].Data.size());
      EXPECT_EQ(Copy(ZipMember(k).CompressedSize), plain[k - 1].Data.size());
    }
  }
}

TEST_F(ZipLayouts, DamageAndStubsWithoutAnArchive) {
  const std::vector<ZipPart> parts = {{.Name = "A", .Data = "aaaa"}, {.Name = "B", .Data = "bb"}};
  Bytes farPadding = ZipArchive(parts, {.Padding = 200000});
  // A stub and an empty archive: no members, but a ZIP archive.
  EXPECT_EQ(ReadZipDirectory(Write("EMPTY.ZIP", Joined({RandomBytes(500, 1), ZipEnd()}))), 0);
  // Padding wider than the reader looks: the member behind it is not reached.
  EXPECT_EQ(ReadZipDirectory(Write("FAR.ZIP", farPadding)), 1);
  // Random bytes with no end record, and an end record whose directory is nowhere.
  EXPECT_EQ(ReadZipDirectory(Write("NOISE.ZIP", RandomBytes(70000, 2))), -1);
  Bytes lost = Joined({RandomBytes(100, 3), ZipEnd(5000)});
  lost[100 + 12] = 46;  // a central directory of one entry that is not there
  EXPECT_EQ(ReadZipDirectory(Write("LOST.ZIP", lost)), -1);
}

TEST_F(ZipLayouts, InfoZipArchivesBehindAStub) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  ASSERT_EQ(RunHere("printf 'one' > ONE.TXT && printf 'second' > TWO.TXT && zip -q -9 A.ZIP ONE.TXT TWO.TXT"), 0);
  Write("STUB.BIN", RandomBytes(30000, 4));
  ASSERT_EQ(RunHere("cat STUB.BIN A.ZIP > SFX.ZIP && cp SFX.ZIP ADJ.ZIP && zip -q -A ADJ.ZIP"), 0);
  for (const char* path : {"C:\\SFX.ZIP", "C:\\ADJ.ZIP"}) {
    ASSERT_EQ(ReadZipDirectory(path), 2) << path;
    EXPECT_EQ(MemberName(1), "ONE.TXT");
    EXPECT_EQ(Copy(ZipMember(2).UncompressedSize), 6u);
  }
  // A host name in UTF-8, which Info-ZIP stores as it is, without the UTF-8 flag.
  ASSERT_EQ(RunHere("printf 'x' > 'caf\xC3\xA9.txt' && zip -q U.ZIP 'caf\xC3\xA9.txt'"), 0);
  ASSERT_EQ(ReadZipDirectory("C:\\U.ZIP"), 1);
  EXPECT_EQ(FormatMemberLine(1).substr(5, 12), "caf\x82.txt    ");
}

// Sizes are unsigned 32-bit in the classic records: a stored member of 2.2 GB without Zip64 is
// walked over, and the members behind it stay listed. The data are a hole in a sparse file.
TEST_F(ZipLayouts, MemberOf22GbWithoutZip64) {
  const std::uint64_t big = 2200000000ull;
  const Bytes first = ZipLocal({.Name = "FIRST.TXT", .Data = "1"});
  const Bytes bigHeader =
      ZipLocal({.Name = "BIG.DAT", .CompressedField = std::int64_t(big), .UncompressedField = std::int64_t(big)});
  const Bytes last = ZipLocal({.Name = "LAST.TXT", .Data = "333"});
  const Bytes head = Joined({first, bigHeader});
  const std::string host = (Root / "BIG.ZIP").string();
  const int fd = ::open(host.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  bool written = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) &&
                 ::lseek(fd, off_t(head.size() + big), SEEK_SET) == off_t(head.size() + big) &&
                 ::write(fd, last.data(), last.size()) == ssize_t(last.size());
  const Bytes end = ZipEnd(std::uint32_t(head.size() + big + last.size()));
  written = written && ::write(fd, end.data(), end.size()) == ssize_t(end.size());
  ::close(fd);
  if (!written) {
    fs::remove(host);
    GTEST_SKIP() << "the file system cannot hold a sparse file of 2.2 GB";
  }
  ASSERT_EQ(ReadZipDirectory("C:\\BIG.ZIP"), 3);
  EXPECT_EQ(MemberName(3), "LAST.TXT");
  EXPECT_EQ(MemberUncompressedSize64(2), big);
  const std::string line = FormatMemberLine(2);
  EXPECT_EQ(line.substr(39, 21), "   2,099M  < 2,099M> ") << line;
  EXPECT_EQ(line.size(), 64u);
  fs::remove(host);
}

// A Zip64 member known from its local header alone (no central directory): the 64-bit sizes of
// its extra field, shown in a form that fits the columns.
TEST_F(ZipLayouts, Zip64SizesFromTheLocalExtraField) {
  const std::string data = "deflated stand-in";
  Bytes extra;
  PutLe(extra, 1, 2);
  PutLe(extra, 16, 2);
  PutLe(extra, 5000000000ull, 8);  // uncompressed
  PutLe(extra, data.size(), 8);    // compressed
  const Bytes zip64 = ZipLocal({.Name = "HUGE.DAT",
                                .Data = data,
                                .Method = 8,
                                .CompressedField = 0xFFFFFFFF,
                                .UncompressedField = 0xFFFFFFFF,
                                .Extra = std::string(extra.begin(), extra.end())});
  ASSERT_EQ(
      ReadZipDirectory(Write("Z64.ZIP", Joined({zip64, ZipLocal({.Name = "AFTER.TXT", .Data = "ab"}), ZipEnd()}))), 2);
  EXPECT_EQ(MemberUncompressedSize64(1), 5000000000ull);
  EXPECT_EQ(MemberCompressedSize64(1), data.size());
  EXPECT_EQ(Copy(ZipMember(1).UncompressedSize), 0xFFFFFFFFu);
  EXPECT_EQ(FormatMemberLine(1), "  1  HUGE.DAT      07/04/89  02:05 p.m.   4,769M  <     17> - DF");
  EXPECT_EQ(MemberName(2), "AFTER.TXT");
}

// The Info-ZIP Unicode Path field: version 1, the CRC-32 of the name it was made for, UTF-8.
std::string UnicodePathField(const std::string& madeFor, const std::string& utf8) {
  Bytes field;
  PutLe(field, 0x7075, 2);
  PutLe(field, 5 + utf8.size(), 2);
  PutLe(field, 1, 1);
  PutLe(field, Crc32Of(madeFor), 4);
  field.insert(field.end(), utf8.begin(), utf8.end());
  return std::string(field.begin(), field.end());
}

TEST_F(ZipLayouts, NamesLongUtf8Cp437AndFolders) {
  const std::string deeper = "DIR/" + std::string(73, 'q') + "/LONGPATH.TXT";
  ASSERT_EQ(deeper.size(), 90u);
  const std::vector<ZipPart> parts = {
      {.Name = deeper, .Data = "long"},
      {.Name = "caf\xC3\xA9.txt", .Data = "utf", .Flags = 0x0800},
      {.Name = "caf\x82.txt", .Data = "cp437"},
      {.Name = "\xE6\x97\xA5\xE6\x9C\xAC.txt", .Data = "ja", .Flags = 0x0800},
      {.Name = "bad\xC3.txt", .Data = "x", .Flags = 0x0800},
      {.Name = "docs/"},
      {.Name = "na\xC3\xAFve.txt", .Data = "unflagged", .MadeBy = 3},  // as Info-ZIP on Linux stores it
      {.Name = "D/" + std::string(MaxStoredName, 'n'), .Data = "too long to keep"},
      {.Name = "caf\xC3\xA9.txt", .Data = "dos"},  // a DOS writer's bytes, which happen to be UTF-8
      {.Name = "caf_.txt", .Data = "field", .CentralExtra = UnicodePathField("caf_.txt", "caf\xC3\xA9.txt")},
      {.Name = "old_.txt", .Data = "renamed", .CentralExtra = UnicodePathField("other.txt", "caf\xC3\xA9.txt")},
      {.Name = "bad\xE9.txt", .Data = "latin-1", .MadeBy = 3},   // not UTF-8, though from Unix
      {.Name = "Caf\xC3\xA9.txt", .Data = "bsd", .MadeBy = 19},  // another Unix-like host
  };
  ASSERT_EQ(ReadZipDirectory(Write("NAMES.ZIP", ZipArchive(parts))), 13);
  // A name too long to hold whole is listed, but no archiver is handed the part kept.
  EXPECT_TRUE(MemberNameWhole(1));
  EXPECT_FALSE(MemberNameWhole(8));
  // The whole stored name addresses the member; the slot keeps its last 64 characters.
  EXPECT_EQ(MemberName(1), deeper);
  EXPECT_EQ(ZipMemberName(1).Str(), deeper.substr(deeper.size() - 64));
  EXPECT_EQ(FormatMemberLine(1).substr(5, 12), "LONGPATH.TXT");
  const struct {
    int K;
    const char* Stored;
    const char* Shown;
    const char* Host;  // the name on the frame: what PKUNZIP writes, but for row 12
  } names[] = {
      {2, "caf\xC3\xA9.txt", "caf\x82.txt", "caf\xC3\xA9.txt"},  // UTF-8 flagged: e acute is 82h in code page 437
      {3, "caf\x82.txt", "caf\x82.txt", "caf\xC3\xA9.txt"},      // code page 437 as stored
      {4, "\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt",
       "\xE6\x97\xA5\xE6\x9C\xAC.txt"},                             // one "?" for each character 437 lacks
      {5, "bad\xC3.txt", "bad?.txt", "bad\xC3.txt"},                // a broken sequence is one "?"
      {7, "na\xC3\xAFve.txt", "na\x8Bve.txt", "na\xC3\xAFve.txt"},  // Unix-made UTF-8 without the flag
      {9, "caf\xC3\xA9.txt", "caf\xC3\xA9.txt",
       "caf\u251C\u2310.txt"},                             // DOS-made: code page 437 whatever it looks like
      {10, "caf_.txt", "caf\x82.txt", "caf\xC3\xA9.txt"},  // the Unicode Path field's name
      {11, "old_.txt", "old_.txt", "old_.txt"},            // a field made for another name
      {12, "bad\xE9.txt", "bad\xE9.txt",
       "bad\u0398.txt"},  // Unix-made, not UTF-8: shown in code page 437 (PKUNZIP writes the bytes)
      {13, "Caf\xC3\xA9.txt", "Caf\x82.txt", "Caf\xC3\xA9.txt"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(MemberName(n.K), n.Stored) << n.K;
    EXPECT_EQ(MemberShownName(n.K), n.Shown) << n.K;
    EXPECT_EQ(MemberShownNameUtf8(n.K), n.Host) << n.K;
    EXPECT_EQ(FormatMemberLine(n.K).substr(5, 12), PadEnd(n.Shown, 12)) << n.K;
  }
  EXPECT_EQ(FormatMemberLine(6).substr(5, 12), "docs/       ");
}

// The central record's name is the one the ZIP programs read (and the only one that tells its
// host): where a writer's local header says otherwise, the viewer lists and passes the central one.
TEST_F(ZipLayouts, TheCentralRecordNamesTheMember) {
  Bytes file = ZipArchive({{.Name = "local.txt", .Data = "x"}, {.Name = "caf\xC3\xA9.txt", .Data = "y", .MadeBy = 3}});
  const std::string local = "local.txt", central = "centr.txt";
  const auto at = std::find_end(file.begin(), file.end(), local.begin(), local.end());
  ASSERT_NE(at, file.end());
  std::copy(central.begin(), central.end(), at);
  ASSERT_EQ(ReadZipDirectory(Write("TWO.ZIP", file)), 2);
  EXPECT_EQ(MemberName(1), central);
  EXPECT_EQ(FormatMemberLine(1).substr(5, 12), "centr.txt   ");
  EXPECT_EQ(MemberShownNameUtf8(2), "caf\xC3\xA9.txt");  // the host is in the central record only
}

TEST_F(ZipLayouts, MoreMembersThanTheLimitAreCutAndSaySo) {
  UseLimit(800);
  auto zipOf = [](int count) {
    std::vector<ZipPart> parts;
    for (int i = 1; i <= count; ++i) parts.push_back({.Name = "M" + std::to_string(i), .Data = "x"});
    return ZipArchive(parts);
  };
  auto arcOf = [](int count) {
    std::vector<ArcPart> parts;
    for (int i = 1; i <= count; ++i) parts.push_back({.Name = "M" + std::to_string(i), .Size = 1, .Stored = "x"});
    return ArcArchive(parts);
  };
  const struct {
    const char* What;
    bool Zip;
    Bytes File;
    int Count;
    bool Cut;
  } cases[] = {
      {"ZIP of 1,000", true, zipOf(1000), 799, true}, {"ZIP of 800", true, zipOf(800), 799, true},
      {"ZIP of 799", true, zipOf(799), 799, false},   {"ARC of 1,000", false, arcOf(1000), 800, true},
      {"ARC of 800", false, arcOf(800), 800, false},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.Zip ? "MANY.ZIP" : "MANY.ARC", c.File);
    EXPECT_EQ(c.Zip ? ReadZipDirectory(path) : ReadArcDirectory(path), c.Count) << c.What;
    EXPECT_EQ(MemberTable.Cut, c.Cut) << c.What;
  }
}

}  // namespace
