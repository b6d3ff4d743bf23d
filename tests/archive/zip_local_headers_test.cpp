#include "archive/zip_local_headers.h"

#include <gtest/gtest.h>

#include "archive/archive_directory.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive_fixture.h"

namespace {

using namespace archive_test;

class ZipDirectory : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    if (!HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  }
  // A file of `size` bytes under the folder, dated 4 July 1989, 14:05 local time.
  void MakeFile(const std::string& name, std::size_t size, const char* stamp = "198907041405") {
    fs::create_directories((Root / name).parent_path());
    std::ofstream(Root / name) << std::string(size, 'k');
    ASSERT_EQ(RunHere("touch -t " + std::string(stamp) + " " + name), 0);
  }
  std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) names.push_back(ZipMemberName(k).Str());
    return names;
  }
};

TEST_F(ZipDirectory, InfoZipArchiveListsEveryMemberInArchiveOrder) {
  const char* files[] = {"ONE.TXT", "TWO.TXT", "DIR/SUB/FILE.TXT", "FOUR.TXT", "FILE5.DAT"};
  std::string list;
  for (const char* name : files) {
    MakeFile(name, 100);
    list += std::string(" ") + name;
  }
  MakeFile("FILE5.DAT", 12345);
  ASSERT_EQ(RunHere("zip -q -0 -D TEST.ZIP" + list), 0);

  MemberTable.IsZip = false;
  ASSERT_EQ(ReadZipDirectory("C:\\TEST.ZIP"), 5);
  EXPECT_TRUE(MemberTable.IsZip);
  EXPECT_EQ(Names(5), (std::vector<std::string>{"ONE.TXT", "TWO.TXT", "DIR/SUB/FILE.TXT", "FOUR.TXT", "FILE5.DAT"}));
  EXPECT_EQ(FormatMemberLine(3).substr(0, 19), "  3  FILE.TXT" + std::string(6, ' '));
  // Stored: the size and the bracketed compressed size are the same; the line is cut at 64.
  EXPECT_EQ(FormatMemberLine(5), "  5  FILE5.DAT     07/04/89  02:05 p.m.   12,345  < 12,345> - ST");
  EXPECT_EQ(MemberDateTime(5), std::uint32_t(PackedDate(1989, 7, 4)) << 16 | PackedTime(14, 5));
  EXPECT_EQ(MemberUncompressedSize(5), 12345u);
  // Panel commands choose the reader by the extension, in either case.
  MemberTable.IsZip = false;
  EXPECT_EQ(ReadArchiveDirectory("C:\\test.zip"), 5);
  EXPECT_TRUE(MemberTable.IsZip);
}

TEST_F(ZipDirectory, DeflatedMembersAndYear2005) {
  MakeFile("NEW.TXT", 5000, "200501150030");
  ASSERT_EQ(RunHere("zip -q -9 NEW.ZIP NEW.TXT"), 0);
  ASSERT_EQ(ReadZipDirectory("C:\\NEW.ZIP"), 1);
  const std::string line = FormatMemberLine(1);
  EXPECT_EQ(line.substr(0, 40), "  1  NEW.TXT       01/15/05  00:30 a.m. ");
  EXPECT_EQ(Copy(ZipMember(1).Method), 8);
  EXPECT_LT(Copy(ZipMember(1).CompressedSize), 5000);
  EXPECT_EQ(line.size(), 64u);
}

TEST_F(ZipDirectory, LimitDeliversOneLessThanTheLimit) {
  std::string list;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    MakeFile(name, 10);
    list += " " + name;
  }
  ASSERT_EQ(RunHere("zip -q LIMIT.ZIP" + list), 0);
  const struct {
    std::uint16_t Limit;
    int Expected;
  } cases[] = {{1, 0}, {5, 4}, {12, 11}, {13, 12}, {800, 12}};
  for (const auto& c : cases) {
    UseLimit(c.Limit);
    EXPECT_EQ(ReadZipDirectory("C:\\LIMIT.ZIP"), c.Expected) << "limit " << c.Limit;
  }
}

// Written to a pipe, Info-ZIP cannot seek back: the local headers carry no sizes (flag bit 3,
// sizes 0, a data descriptor behind the data) or, for standard input, the Zip64 marker.
TEST_F(ZipDirectory, StreamedArchivesListCompletelyWithTheirRealSizes) {
  MakeFile("ONE.TXT", 3000);
  MakeFile("TWO.TXT", 700);
  ASSERT_EQ(RunHere("zip -q - ONE.TXT TWO.TXT | cat > FILES.ZIP"), 0);
  ASSERT_EQ(RunHere("printf 'hello, world\\n' | zip -q - - | cat > STDIN.ZIP"), 0);

  ASSERT_EQ(ReadZipDirectory("C:\\FILES.ZIP"), 2);
  EXPECT_EQ(Names(2), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  for (int k = 1; k <= 2; ++k) EXPECT_NE(ZipMember(k).Flags & 8, 0) << "fixture is not streamed";
  EXPECT_EQ(Copy(ZipMember(1).UncompressedSize), 3000u);
  EXPECT_EQ(Copy(ZipMember(2).UncompressedSize), 700u);
  EXPECT_GT(Copy(ZipMember(1).CompressedSize), 0);
  EXPECT_LT(Copy(ZipMember(1).CompressedSize), 3000);
  EXPECT_EQ(FormatMemberLine(1).substr(41, 7), "  3,000") << FormatMemberLine(1);

  ASSERT_EQ(ReadZipDirectory("C:\\STDIN.ZIP"), 1);
  EXPECT_EQ(ZipMemberName(1).Str(), "-");
  EXPECT_EQ(Copy(ZipMember(1).UncompressedSize), 13u);
  EXPECT_GT(Copy(ZipMember(1).CompressedSize), 0);
  EXPECT_EQ(ZipMethodText(ZipMember(1).Method), " - DF ");

  // After the streamed members the walk still counts like the plain walk: an archive updated
  // by zip gets real sizes and lists the same.
  ASSERT_EQ(RunHere("zip -q FILES.ZIP TWO.TXT"), 0);
  ASSERT_EQ(ReadZipDirectory("C:\\FILES.ZIP"), 2);
  EXPECT_EQ(Copy(ZipMember(2).UncompressedSize), 700u);
}

class ZipBytes : public ArchiveFixture {};

TEST_F(ZipBytes, NotAZipArchive) {
  EXPECT_EQ(ReadZipDirectory(Write("TEXT.ZIP", {'h', 'e', 'l', 'l', 'o'})), -1);
  EXPECT_EQ(ReadZipDirectory(Write("EMPTY.ZIP", {})), -1);
  EXPECT_EQ(ReadZipDirectory(Write("ONEBYTE.ZIP", {'P'})), -1);
  EXPECT_EQ(ReadZipDirectory("C:\\MISSING.ZIP"), -1);
  EXPECT_EQ(ReadZipDirectory("C:\\"), -1);
  EXPECT_EQ(DosTakeIoResult(), 0) << "the reader leaves no I/O error behind";
  // Only the end record: an empty archive.
  MemberTable.IsZip = false;
  EXPECT_EQ(ReadZipDirectory(Write("NONE.ZIP", ZipEnd())), 0);
  EXPECT_FALSE(MemberTable.IsZip);
}

TEST_F(ZipBytes, DamagedArchivesDeliverTheMembersBeforeTheDamage) {
  const Bytes one = ZipLocal({.Name = "ONE", .Data = "1111"});
  const Bytes two = ZipLocal({.Name = "TWO", .Data = "22"});
  const Bytes end = ZipEnd();
  Bytes damaged = two;
  damaged[2] = 9;
  Bytes cutHeader = two;
  cutHeader.resize(12);
  const struct {
    const char* What;
    Bytes File;
    int Expected;
  } cases[] = {
      {"complete", Joined({one, two, end}), 2},
      {"data end the file, no central directory", Joined({one, two}), 1},
      {"only member ends the file", one, 0},
      {"negative compressed size", Joined({one, ZipLocal({.Name = "NEG", .CompressedField = 0x80000000}), two, end}),
       1},
      {"compressed size past the end",
       Joined({one, ZipLocal({.Name = "BIG", .Data = "x", .CompressedField = 99999}), end}), 1},
      {"damaged signature", Joined({one, damaged, end}), 1},
      {"cut inside a header", Joined({one, cutHeader}), 1},
      {"zero-length member", Joined({ZipLocal({.Name = "EMPTY"}), one, end}), 2},
      {"data that are not a header", Joined({one, Bytes{'x', 'y', 'z'}, end}), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadZipDirectory(Write("CASE.ZIP", c.File)), c.Expected) << c.What;
}

TEST_F(ZipBytes, LongNamesKeepTheirEndAndTheWalkGoesOnBehindThem) {
  const std::string longName = std::string(290, 'd') + "/LASTPART.TXT";
  const std::string extra =
      "\x99\x99\x04\x00"
      "abcd";
  ASSERT_EQ(ReadZipDirectory(Write("LONG.ZIP", Joined({ZipLocal({.Name = longName, .Data = "abc", .Extra = extra}),
                                                       ZipLocal({.Name = "NEXT.TXT", .Data = "z"}), ZipEnd()}))),
            2);
  EXPECT_EQ(ZipMemberName(1).Str(), longName.substr(longName.size() - 64));
  EXPECT_EQ(FormatMemberLine(1).substr(5, 12), "LASTPART.TXT");
  EXPECT_EQ(ZipMemberName(2).Str(), "NEXT.TXT");
  // Name slots are cleared by each read: nothing of the long name survives a shorter archive.
  ASSERT_EQ(ReadZipDirectory(Write("SHORT.ZIP", Joined({ZipLocal({.Name = "A", .Data = "q"}), ZipEnd()}))), 1);
  EXPECT_EQ(ZipMemberName(1).Str(), "A");
  EXPECT_EQ(ZipMemberName(2).Len, 0);
}

// The extended-time field is the member's real time, in UTC: the line and the ordering give it
// in the local zone. 2021-03-04 14:15 UTC is 07:15 in Denver; the DOS field says 23:15, the
// time where the archive was made. Without the field, or without a modification time in it,
// the DOS field stands.
TEST_F(ZipBytes, ExtendedTimeFieldGivesTheTimeInTheLocalZone) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  setenv("TZ", "MST7", 1);
  tzset();
  auto timeField = [](std::uint8_t flags, std::uint32_t when) {
    Bytes e;
    PutLe(e, 0x5455, 2);
    PutLe(e, 5, 2);
    e.push_back(flags);
    PutLe(e, when, 4);
    return std::string(e.begin(), e.end());
  };
  const std::string other(
      "\x99\x99\x04\x00"
      "abcd",
      8);
  const struct {
    const char* What;
    std::string Extra;
    int Hour;
    const char* Shown;
  } cases[] = {
      {"a time field", timeField(1, 1614867300), 7, "03/04/21  07:15 a.m."},
      {"a time field after another field", other + timeField(3, 1614867300), 7, "03/04/21  07:15 a.m."},
      {"a time field without the modification time", timeField(2, 1614867300), 23, "03/04/21  11:15 p.m."},
      {"no time field", other, 23, "03/04/21  11:15 p.m."},
  };
  for (const auto& c : cases) {
    const Bytes file = Joined({ZipLocal({.Name = "A.TXT",
                                         .Data = "a",
                                         .Extra = c.Extra,
                                         .Date = PackedDate(2021, 3, 4),
                                         .Time = PackedTime(23, 15)}),
                               ZipEnd()});
    ASSERT_EQ(ReadZipDirectory(Write("TIME.ZIP", file)), 1) << c.What;
    EXPECT_EQ(MemberDateTime(1), std::uint32_t(PackedDate(2021, 3, 4)) << 16 | PackedTime(c.Hour, 15)) << c.What;
    EXPECT_NE(FormatMemberLine(1).find(c.Shown), std::string::npos) << c.What << ": " << FormatMemberLine(1);
  }
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Without its central directory a streamed member cannot be mended: the walk is the plain one,
// which lands in the member's data and stops there.
TEST_F(ZipBytes, StreamedMemberWithoutCentralDirectoryWalksByTheLocalSizes) {
  Bytes streamed =
      ZipLocal({.Name = "S.TXT", .Data = "compressed", .Flags = 8, .CompressedField = 0, .UncompressedField = 0});
  ASSERT_EQ(ReadZipDirectory(Write("CUT.ZIP", Joined({streamed, ZipLocal({.Name = "T", .Data = "t"})}))), 1);
  EXPECT_EQ(Copy(ZipMember(1).CompressedSize), 0);
}

// Zip64 throughout: the local header and the central entry hold the marker, the real sizes and
// offset are in their Zip64 extra fields, and the end record points on to the Zip64 end record.
TEST_F(ZipBytes, Zip64MemberTakesItsSizesFromTheZip64CentralRecords) {
  const std::string data = "zip64 member data";
  std::string localExtra, centralExtra;
  {
    Bytes e;
    PutLe(e, 1, 2);
    PutLe(e, 16, 2);
    PutLe(e, data.size(), 8);
    PutLe(e, data.size(), 8);
    localExtra.assign(e.begin(), e.end());
    e.clear();
    PutLe(e, 1, 2);
    PutLe(e, 24, 2);
    PutLe(e, data.size(), 8);
    PutLe(e, data.size(), 8);
    PutLe(e, 0, 8);  // local header offset
    centralExtra.assign(e.begin(), e.end());
  }
  const Bytes first = ZipLocal({.Name = "BIG.DAT",
                                .Data = data,
                                .CompressedField = 0xFFFFFFFF,
                                .UncompressedField = 0xFFFFFFFF,
                                .Extra = localExtra});
  const Bytes second = ZipLocal({.Name = "SMALL.TXT", .Data = "abc"});
  Bytes central;
  auto entry = [&](const std::string& name, std::uint64_t size, std::uint32_t offset, const std::string& extra) {
    PutLe(central, 0x02014B50, 4);
    PutLe(central, 45, 2);
    PutLe(central, 45, 2);
    PutLe(central, 0, 2);
    PutLe(central, 0, 2);
    PutLe(central, PackedTime(14, 5), 2);
    PutLe(central, PackedDate(1989, 7, 4), 2);
    PutLe(central, 0, 4);
    PutLe(central, extra.empty() ? size : 0xFFFFFFFF, 4);
    PutLe(central, extra.empty() ? size : 0xFFFFFFFF, 4);
    PutLe(central, name.size(), 2);
    PutLe(central, extra.size(), 2);
    PutLe(central, 0, 10);  // comment length, disk, attributes
    PutLe(central, offset, 4);
    central.insert(central.end(), name.begin(), name.end());
    central.insert(central.end(), extra.begin(), extra.end());
  };
  entry("BIG.DAT", data.size(), 0xFFFFFFFF, centralExtra);
  entry("SMALL.TXT", 3, std::uint32_t(first.size()), "");
  const std::uint64_t centralAt = first.size() + second.size();
  Bytes end64;
  PutLe(end64, 0x06064B50, 4);
  PutLe(end64, 44, 8);
  PutLe(end64, 45, 2);
  PutLe(end64, 45, 2);
  PutLe(end64, 0, 8);
  PutLe(end64, 2, 8);
  PutLe(end64, 2, 8);
  PutLe(end64, central.size(), 8);
  PutLe(end64, centralAt, 8);
  PutLe(end64, 0x07064B50, 4);
  PutLe(end64, 0, 4);
  PutLe(end64, centralAt + central.size(), 8);
  PutLe(end64, 1, 4);
  PutLe(end64, 0x06054B50, 4);
  PutLe(end64, 0, 4);
  PutLe(end64, 0xFFFF, 2);
  PutLe(end64, 0xFFFF, 2);
  PutLe(end64, 0xFFFFFFFF, 4);
  PutLe(end64, 0xFFFFFFFF, 4);
  PutLe(end64, 0, 2);

  // As written, and behind a stub whose length none of the offsets counts.
  const Bytes stub(777, 'S');
  for (const Bytes& file : {Joined({first, second, central, end64}), Joined({stub, first, second, central, end64})}) {
    ASSERT_EQ(ReadZipDirectory(Write("Z64.ZIP", file)), 2);
    EXPECT_EQ(Copy(ZipMember(1).CompressedSize), data.size());
    EXPECT_EQ(Copy(ZipMember(1).UncompressedSize), data.size());
    EXPECT_EQ(ZipMemberName(2).Str(), "SMALL.TXT");
  }
}

}  // namespace
