/*
 * Checks the texts that make up a member's line in the archive list, first column by column and
 * then as whole lines. The column functions take plain values and are run over tables of inputs.
 * FormatMemberLine takes a member number instead and reads that member's slot from the shared
 * MemberTable, so its test fills slots by hand, with IsZip selecting the layout in which they are
 * read.
 */
#include "archive/member_line.h"

#include <gtest/gtest.h>

#include <cstring>

#include "archive/member_table.h"
#include "archive_fixture.h"
#include "platform/strings.h"

namespace {

using namespace archive_test;

// Years show two digits, so 2107 ends in 07. Hours above 12 lose 12 and noon stays 12, but
// midnight is written 00: 0:30 gives 00:30 a.m.
TEST(DosDateTime, Texts) {
  const struct {
    int Year, Month, Day, Hour, Minute;
    const char* Date;
    const char* Time;
  } cases[] = {
      {1989, 7, 4, 14, 5, "07/04/89", "02:05 p.m."},    {1990, 3, 1, 0, 30, "03/01/90", "00:30 a.m."},
      {2005, 1, 15, 12, 0, "01/15/05", "12:00 p.m."},   {2026, 12, 20, 9, 41, "12/20/26", "09:41 a.m."},
      {2000, 1, 1, 0, 0, "01/01/00", "00:00 a.m."},     {1980, 12, 31, 23, 59, "12/31/80", "11:59 p.m."},
      {1999, 10, 10, 11, 59, "10/10/99", "11:59 a.m."}, {2107, 2, 9, 13, 1, "02/09/07", "01:01 p.m."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDosDate(PackedDate(c.Year, c.Month, c.Day)), c.Date);
    // Seconds are not shown.
    EXPECT_EQ(FormatDosTime(PackedTime(c.Hour, c.Minute, 58)), c.Time);
  }
}

// A slash splits the name when it is neither the first nor the last character, so A/DOCS/ gives
// DOCS/ while /ROOT.TXT stays whole. Over twelve characters, the first eleven are kept and 0xAF
// takes the twelfth place.
TEST(MemberNameColumn, PartAfterTheLastSlash) {
  const struct {
    const char* Stored;
    const char* Shown;
  } cases[] = {
      {"DIR/SUB/FILE.TXT", "FILE.TXT"},
      {"PLAIN.TXT", "PLAIN.TXT"},
      {"/ROOT.TXT", "/ROOT.TXT"},
      {"A/VERYLONGFILENAME.TXT", "VERYLONGFIL\xAF"},
      {"DIR/", "DIR/"},
      {"A/DOCS/", "DOCS/"},
      {"/", "/"},
      // Twelve characters fill the column; one more is cut with the mark.
      {"A/TWELVE_CHARS", "TWELVE_CHARS"},
      {"THIRTEEN_CHAR", "THIRTEEN_CH\xAF"},
      {"LONGFOLDERNAME/", "LONGFOLDERN\xAF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZipDisplayName(c.Stored), c.Shown) << c.Stored;
}

TEST(MethodColumn, ZipAndArcTexts) {
  const struct {
    std::uint16_t Method;
    const char* Text;
  } zip[] = {{0, " - ST "}, {1, " - SH "}, {2, " - N1 "},  {3, " - N2 "}, {4, " - N3 "},
             {5, " - N4 "}, {8, " - DF "}, {12, " - BZ "}, {99, " - ?? "}};
  for (const auto& c : zip) EXPECT_EQ(ZipMethodText(c.Method), c.Text) << c.Method;
  const struct {
    std::uint8_t Method;
    const char* Text;
  } arc[] = {{1, " - ST "}, {2, " - ST "}, {3, " - PA "},  {4, " - SQ "},  {5, " - CR "}, {6, " - CR "},
             {8, " - CR "}, {9, " - QU "}, {10, " -PAK "}, {11, " - DI "}, {7, " - ?? "}, {200, " - ?? "}};
  // The cast makes a failure print the number; a std::uint8_t would be streamed as a character.
  for (const auto& c : arc) EXPECT_EQ(ArcMethodText(c.Method), c.Text) << int(c.Method);
}

class MemberLines : public ArchiveFixture {};

// Lines straight from the slots, as the viewer draws them after its sort.
TEST_F(MemberLines, NumberWidthSizesAndCut) {
  // The fixture starts with 50 slots. Members 123 and 800 need the larger table, which must exist
  // before their slots are written.
  UseLimit(800);
  MemberTable.IsZip = true;
  for (int k : {5, 123, 800}) {
    ArchiveMemberZip& member = ZipMember(k);
    member.Method = 8;
    member.Date = PackedDate(1989, 7, 4);
    member.Time = PackedTime(14, 5);
    member.UncompressedSize = 1234;
    member.CompressedSize = 999;
    ZipMemberName(k) = "SUB/A.B";
  }
  EXPECT_EQ(FormatMemberLine(5), "  5  A.B" + std::string(9, ' ') + "  07/04/89  02:05 p.m.    1,234  <    999> - DF");
  EXPECT_EQ(FormatMemberLine(123).substr(0, 8), "123  A.B");
  EXPECT_EQ(FormatMemberLine(800).size(), 64u);
  // A size that does not fit its 7 columns is shown in K or M; the line keeps its columns.
  ZipMember(5).UncompressedSize = 0xFFFFFFFE;
  // In K the size would be 4194304K, 8 characters, so M is used: 4294967294 / 1048576 rounds up to
  // 4,096.
  EXPECT_EQ(FormatMemberLine(5).substr(39, 12), "   4,096M  <");
  EXPECT_EQ(FormatMemberLine(5).size(), 64u);

  // The same slots as ARC/PAK headers.
  MemberTable.IsZip = false;
  ArchiveMemberArc& arc = ArcMember(2);
  std::memcpy(arc.Name, "LONGNAME.EXT", 12);
  arc.Name[12] = 'X';  // no NUL inside the field: the name is its first 12 characters
  arc.Method = 4;
  arc.Date = PackedDate(2005, 1, 15);
  arc.Time = PackedTime(0, 30);
  arc.UncompressedSize = 1000000;
  arc.CompressedSize = 999999;
  EXPECT_EQ(MemberName(2), "LONGNAME.EXT");
  EXPECT_EQ(FormatMemberLine(2), "  2  LONGNAME.EXT  01/15/05  00:30 a.m.  1000000  <999,999> - SQ");
}

// A size is tried with separators, then as bare digits, then in larger units of 1024, rounded up.
// 10000000 has 8 digits, too many for 7 columns, and its 9765.6 K become 9,766K; 5000000000 is
// 4768.4 M and becomes 4,769M.
TEST(SizeColumn, EachSizeFitsItsColumn) {
  const struct {
    std::uint64_t Size;
    int Width;
    const char* Text;
  } cases[] = {
      {0, 7, "      0"},
      {999, 7, "    999"},
      {999999, 7, "999,999"},
      {1000000, 7, "1000000"},
      {9999999, 7, "9999999"},
      {10000000, 7, " 9,766K"},
      {2362232012ull, 7, " 2,253M"},
      {5000000000ull, 7, " 4,769M"},
      {1ull << 50, 7, " 1,024T"},
      // The file line's 9 columns: an 8-digit size loses its separators, not its column.
      {12283864, 9, " 12283864"},
      {123456789, 9, "123456789"},
      {1234567890, 9, " 1205633K"},
      {4294967295ull, 9, " 4194304K"},
      {1234, 9, "    1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeInColumns(c.Size, c.Width), c.Text) << c.Size;
}

}  // namespace
