/*
 * Checks ReadArcDirectory against ARC and PAK files placed on a scratch drive C:. A read returns
 * the member count, 0 for an archive holding just the end header, or -1 for a file it refuses, and
 * it leaves the headers in the shared MemberTable. The tests therefore read first and then take
 * names, sizes and formatted lines from that table. Files are built from bytes, except in the last
 * test, which copies sample archives.
 */
#include "archive/arc_directory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive_directory.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/zip_local_headers.h"
#include "archive_fixture.h"

namespace {

using namespace archive_test;

class ArcDirectory : public ArchiveFixture {
 protected:
  // Member i holds i data bytes, so headers lie at uneven distances: 0, 30 and 61 for the first
  // three. A reader has to use the stored size to find the next one.
  static std::vector<ArcPart> Members(int count) {
    std::vector<ArcPart> parts;
    for (int i = 1; i <= count; ++i)
      parts.push_back({.Name = "M" + std::to_string(i) + ".TXT", .Size = 100u * i, .Stored = std::string(i, 'x')});
    return parts;
  }
  std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) names.push_back(MemberName(k));
    return names;
  }
};

TEST_F(ArcDirectory, NotAnArcArchive) {
  EXPECT_EQ(ReadArcDirectory(Write("EMPTY.ARC", {})), -1);
  EXPECT_EQ(ReadArcDirectory(Write("TEXT.ARC", {'P', 'K', 3, 4})), -1);
  EXPECT_EQ(ReadArcDirectory("C:\\MISSING.ARC"), -1);
  EXPECT_EQ(DosTakeIoResult(), 0) << "the reader leaves no I/O error behind";
  // Set to true beforehand so that the check below shows the reader itself clearing it, even when
  // there are no members.
  MemberTable.IsZip = true;
  EXPECT_EQ(ReadArcDirectory(Write("NONE.ARC", ArcArchive({}))), 0);
  EXPECT_FALSE(MemberTable.IsZip);
}

TEST_F(ArcDirectory, CountsEveryMemberUpToTheLimit) {
  const std::string path = Write("FIVE.ARC", ArcArchive(Members(5)));
  const struct {
    std::uint16_t Limit;
    int Expected;
  } cases[] = {{1, 1}, {4, 4}, {5, 5}, {6, 5}, {800, 5}};
  for (const auto& c : cases) {
    UseLimit(c.Limit);
    EXPECT_EQ(ReadArcDirectory(path), c.Expected) << "limit " << c.Limit;
  }
  // At the same limit the ZIP walk delivers one member less.
  UseLimit(4);
  Bytes zip;
  for (int i = 1; i <= 6; ++i) {
    Bytes local = ZipLocal({.Name = "Z" + std::to_string(i), .Data = "zz"});
    zip.insert(zip.end(), local.begin(), local.end());
  }
  EXPECT_EQ(ReadZipDirectory(Write("SIX.ZIP", Joined({zip, ZipEnd()}))), 3);
  EXPECT_EQ(ReadArcDirectory(Write("SIX.ARC", ArcArchive(Members(6)))), 4);
}

TEST_F(ArcDirectory, CutOffArchivesLoseTheMemberReadLast) {
  Bytes cutInHeader = ArcArchive(Members(3), false);
  // The full file is 30 + 31 + 32 = 93 bytes. Taking off 3 data bytes and 20 of the 29 header
  // bytes leaves 70, so 9 bytes of the third header, marker included, remain.
  cutInHeader.resize(cutInHeader.size() - 3 - 20);  // into the third header
  Bytes pastEnd = ArcArchive({{.Name = "ONE", .Stored = "1"}, {.Name = "HUGE", .Stored = "2"}}, false);
  // The second header starts at 30, and its size field follows 2 lead bytes and 13 name bytes.
  // Byte 3 of the field is the highest, which makes the size 0x7F000001.
  pastEnd[30 + 15 + 3] = 0x7F;  // second member's compressed size points far past the end
  Bytes badMarker = ArcArchive(Members(3));
  badMarker[29 + 1 + 29 + 2] = 0x55;  // third header's marker
  const struct {
    const char* What;
    Bytes File;
    int Expected;
  } cases[] = {
      {"no end header", ArcArchive(Members(3), false), 2},
      {"cut inside a header", cutInHeader, 2},
      {"size past the end", pastEnd, 1},
      {"damaged marker", badMarker, 1},
      {"zero-length members", ArcArchive({{.Name = "A"}, {.Name = "B"}}), 2},
      {"only the marker byte", Bytes{0x1A}, 0},
  };
  // The expected counts follow one rule: a member counts once a marker byte is found behind it.
  // With the third marker damaged, the second member drops out too and 1 remains; with the third
  // header merely cut short, its marker still confirms the second.
  for (const auto& c : cases) EXPECT_EQ(ReadArcDirectory(Write("CASE.ARC", c.File)), c.Expected) << c.What;
}

TEST_F(ArcDirectory, NameFieldEndsAtItsNulAndTrailersAreNotRead) {
  // The explicit length 14 keeps the NUL inside the string. ArcHeader then trims the field to 13
  // bytes, so LEFTOV stays behind the NUL and must not show up in the name.
  Bytes archive =
      ArcArchive({{.Name = std::string("README\0LEFTOVR", 14), .Method = 10, .Size = 123456, .Stored = "abc"},
                  {.Name = "TWELVECHARS!", .Method = 8, .Size = 5, .Stored = "de"}});
  const std::string trailer = "PAK-TRAILER-BYTES-BEHIND-THE-END";
  archive.insert(archive.end(), trailer.begin(), trailer.end());
  ASSERT_EQ(ReadArchiveDirectory(Write("NAMES.PAK", archive)), 2);
  EXPECT_EQ(Names(2), (std::vector<std::string>{"README", "TWELVECHARS!"}));
  // Sizes of 7 columns make the line 65 long: the method text loses its trailing blank.
  EXPECT_EQ(FormatMemberLine(1), "  1  README" + std::string(8, ' ') + "07/04/89  02:05 p.m.  123,456  <      3> -PAK");
  EXPECT_EQ(FormatMemberLine(2).substr(0, 17), "  2  TWELVECHARS!");
  // The slot behind the last member holds the end header and nothing of the trailer.
  const std::uint8_t* end = MemberTable.Headers + 2 * ArcHeaderSize;
  EXPECT_EQ(end[0], 0x1A);
  // The end header is 2 bytes long. Copying a full header's length from there would bring the
  // trailer's P to index 2.
  for (std::size_t i = 1; i < ArcHeaderSize; ++i) EXPECT_EQ(end[i], 0) << i;
}

// Method 1 members have the old 25-byte header: stepping by 29 would land inside the next one.
TEST_F(ArcDirectory, OldStoredMembersHaveShortHeaders) {
  Bytes old = ArcHeader({.Name = "OLD.TXT", .Method = 1, .Stored = "0123456789"});
  // The fields before it take 2 + 13 + 4 + 2 + 2 + 2 = 25 bytes, so the 4-byte size sits at 25 to
  // 28, right before the data.
  old.erase(old.begin() + 25, old.begin() + 29);  // no uncompressed size field
  const Bytes archive = Joined({old, ArcArchive({{.Name = "NEW.TXT", .Size = 3, .Stored = "abc"}})});
  ASSERT_EQ(ReadArcDirectory(Write("OLD.ARC", archive)), 2);
  EXPECT_EQ(Names(2), (std::vector<std::string>{"OLD.TXT", "NEW.TXT"}));
  EXPECT_EQ(MemberUncompressedSize(1), 10u);
  EXPECT_EQ(MemberUncompressedSize(2), 3u);
}

TEST_F(ArcDirectory, RealSampleArchives) {
  const fs::path samples = KSTR_TESTDATA_DIR "/arc";  // real archives
  ASSERT_TRUE(fs::exists(samples / "store.arc")) << "no sample archives at " << samples;
  const struct {
    const char* File;
    const char* Method;
  } cases[] = {{"store.arc", " - ST "},
               {"squashed.arc", " - QU "},
               {"license_crushed.pak", " -PAK "},
               {"license.pak", " - DI "},
               {"crunch.arc", " - CR "}};
  for (const auto& c : cases) {
    fs::copy_file(samples / c.File, Root / "SAMPLE.ARC", fs::copy_options::overwrite_existing);
    ASSERT_EQ(ReadArcDirectory("C:\\SAMPLE.ARC"), 1) << c.File;
    EXPECT_EQ(MemberName(1), "LICENSE") << c.File;
    EXPECT_EQ(MemberUncompressedSize(1), 11357u) << c.File;
    EXPECT_EQ(ArcMethodText(ArcMember(1).Method), c.Method) << c.File;
    // Their dates are past 1999: the wider date leaves less of the method text in the line.
    const std::string line = FormatMemberLine(1);
    EXPECT_EQ(line.size(), 64u);
    // The line is cut at 64 characters, so what follows the bracket is compared as a beginning of
    // the method text.
    EXPECT_TRUE(std::string(c.Method).starts_with(line.substr(line.find('>') + 1))) << line;
  }
  fs::copy_file(samples / "cpm.arc", Root / "CPM.ARC");
  ASSERT_EQ(ReadArcDirectory("C:\\CPM.ARC"), 2);
  EXPECT_EQ(Names(2), (std::vector<std::string>{"DDTZ.COM", "READ.COM"}));
  EXPECT_EQ(Copy(ArcMember(1).Method), 4);
  EXPECT_EQ(Copy(ArcMember(2).Method), 3);
}

}  // namespace
