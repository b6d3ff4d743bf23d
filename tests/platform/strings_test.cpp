/*
 * Checks the text helpers: number formatting, padding, cutting, trimming, the fixed-capacity
 * PString, DOS path splitting and expansion, and strings kept on the program's heap. Most tests
 * are tables of input and expected result. Path expansion depends on a replaceable source of
 * current directories, so those tests install stubs and take them out again before the last test
 * goes through the DOS drive view. The heap string test shrinks the arena to 64 bytes to make its
 * use countable.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../common/scratch_folder.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"

namespace {

struct CommasCase {
  std::int32_t Number;
  int Width;
  char Align;
  const char* Expected;
};

TEST(NumWithCommas, SeparatorsPaddingAndCut) {
  // Width is a minimum: 999999999 at width 3 comes back as all 11 characters. The ten-digit values
  // are expected without separators, so 1234567890 at width 12 is two blanks and ten digits. A
  // minus sign takes up width too.
  const CommasCase cases[] = {
      {1234, 7, 'r', "  1,234"},
      {1234567, 12, 'l', "1,234,567   "},
      {123, 3, 'r', "123"},
      {1234567890, 12, 'r', "  1234567890"},
      {0, 3, 'r', "  0"},
      {-1234, 7, 'r', " -1,234"},
      {-123, 7, 'l', "-123   "},  // the sign is not a digit: no "-,123"
      {-123456, 9, 'r', " -123,456"},
      {-123456789, 12, 'r', "-123,456,789"},
      {123456, 9, 'r', "  123,456"},
      {-12345678, 12, 'l', "-12,345,678 "},
      {-1234567890, 12, 'r', " -1234567890"},
      {999999999, 3, 'l', "999,999,999"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumWithCommas(c.Number, c.Width, c.Align), c.Expected)
        << c.Number << " width " << c.Width << " " << c.Align;
}

TEST(Padding, PadsButNeverCuts) {
  EXPECT_EQ(PadEnd("0123456789", 5), "0123456789");
  EXPECT_EQ(PadStart("0123456789", 5), "0123456789");
  EXPECT_EQ(PadEndWith("AB", '.', 5), "AB...");
  EXPECT_EQ(PadStartWith("AB", '0', 5), "000AB");
  // Five blanks to share: two go before the text and the odd one goes after it.
  EXPECT_EQ(Centre("AB", 7), "  AB   ");
  EXPECT_EQ(CentreWith("ABC", '*', 7), "**ABC**");
  EXPECT_EQ(Centre("ABCDEFGH", 7), "ABCDEFGH");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  // A DOS text holds 255 characters, whatever width is asked for.
  EXPECT_EQ(PadEnd("", 300).size(), 255u);
  // The padding gives way at the 255 limit, not the text: 254 dashes plus the x.
  EXPECT_EQ(PadStartWith("x", '-', 300), std::string(254, '-') + "x");
  EXPECT_EQ(Centre("AB", 600).size(), 255u);
}

// Cut in the middle: the start and the end stay, whole names on either side of the mark, and
// the result is never wider than asked.
TEST(Text, CutInMiddleKeepsTheEnd) {
  // The mark is three dots and counts towards the width. With no separator, width 10 leaves 7
  // characters, split 3 before and 4 after. A last name too long to keep whole loses its start: 3
  // for the drive and root, 3 dots and 14 characters make 20. Width 3 has no room for text beside
  // a mark, so the text is simply cut.
  struct Case {
    const char* Text;
    std::size_t Width;
    const char* Expected;
  } cases[] = {
      {"C:\\ALPHA\\ONE", 34, "C:\\ALPHA\\ONE"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\Q1\\DEEP", 34, "C:\\...\\BBBBBBBB\\CCCCCCCC\\Q1\\DEEP"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\Q1\\DEEP\\DEEPER", 34, "C:\\...\\CCCCCCCC\\Q1\\DEEP\\DEEPER"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\Q1\\DEEP\\DEEPER\\DEEPEST", 34, "C:\\...\\Q1\\DEEP\\DEEPER\\DEEPEST"},
      {"Defaults saved to Z:\\TMP\\HOME\\LOCAL~1\\SHARE\\KESTRE~1\\KSTR.EXE", 44,
       "Defaults saved to Z:\\...\\KESTRE~1\\KSTR.EXE"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, "ABC...WXYZ"},
      {"C:\\A\\VERYLONGNAMEWITHOUTANYBREAK", 20, "C:\\...ITHOUTANYBREAK"},
      {"ABCDEFGH", 3, "ABC"},
  };
  for (const Case& c : cases) {
    std::string cut = CutInMiddle(c.Text, c.Width);
    EXPECT_EQ(cut, c.Expected) << c.Text;
    EXPECT_LE(cut.size(), c.Width) << c.Text;
  }
}

TEST(Text, UpperCaseAndTrim) {
  EXPECT_EQ(ToUpper("abc.Zip \x84\xe9"), "ABC.ZIP \x84\xe9");  // accented bytes stay
  EXPECT_EQ(Trim("  two words  "), "two words");
  EXPECT_EQ(Trim("     "), "");
  EXPECT_EQ(TrimLeading("  x "), "x ");
  EXPECT_EQ(TrimTrailing("  x "), "  x");
}

TEST(PString, CutsAtCapacityAndKeepsLayout) {
  // One length byte and 12 characters, with no terminator or padding.
  static_assert(sizeof(PString<12>) == 13);
  PString<12> name("LONGFILENAME.TXT");
  // The 16-character source is cut to the capacity, and Len holds the length kept.
  EXPECT_EQ(name.Len, 12);
  EXPECT_EQ(std::string_view(name), "LONGFILENAME");
  name = "A.B";
  EXPECT_EQ(name.Str(), "A.B");
}

struct PathCase {
  const char* Path;
  const char* Expected;
};

TEST(Paths, FileNamePart) {
  // The name starts after the last backslash or colon, so a path ending in a backslash has an
  // empty one.
  const PathCase cases[] = {
      {"C:\\DIR\\FILE.EXT", "FILE.EXT"}, {"C:FILE", "FILE"}, {"FILE", "FILE"}, {"C:\\DIR\\", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNamePart(c.Path), c.Expected) << c.Path;
  // A name part is limited to 64 characters.
  EXPECT_EQ(FileNamePart(std::string(70, 'X')).size(), 64u);
}

TEST(Paths, DirectoryPart) {
  // The separator before the name is dropped except at a root, where "C:\\" without it would mean
  // the current directory of C.
  const PathCase cases[] = {
      {"C:\\DIR\\FILE", "C:\\DIR"},          {"C:\\FILE", "C:\\"}, {"C:FILE", "C:"}, {"\\FILE", "\\"}, {"FILE", ""},
      {"C:\\DIR\\SUB\\*.*", "C:\\DIR\\SUB"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryPart(c.Path), c.Expected) << c.Path;
}

TEST(Paths, WithBackslash) {
  // A bare drive stays as it is, because a backslash would turn the drive's current directory into
  // its root.
  const PathCase cases[] = {
      {"C:\\DIR", "C:\\DIR\\"},
      {"C:", "C:"},
      {"C:\\", "C:\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithBackslash(c.Path), c.Expected) << c.Path;
}

// Stands in for the DOS current directories. Drive 0 is the current drive and 1 is A, so 3 is C
// and answers like 0; a drive without a case gets its root, as 2 gives "B:\\".
std::string CurrentDirs(int drive) {
  switch (drive) {
    case 0:
    case 3: return "C:\\WORK";
    case 4: return "D:\\DATA\\SUB";
    default: return std::string(1, char('A' + drive - 1)) + ":\\";
  }
}

std::string RootCurrent(int) { return "C:\\"; }

TEST(Paths, ExpandPathAgainstCurrentDirectories) {
  SetCurrentDirSource(CurrentDirs);
  const PathCase cases[] =
      {
          {"FILE", "C:\\WORK\\FILE"},        {"\\FILE", "C:\\FILE"},
          {"C:FILE", "C:\\WORK\\FILE"},      {"D:\\X", "D:\\X"},
          {"d:FILE", "D:\\DATA\\SUB\\FILE"}, {"D:", "D:\\DATA\\SUB\\"},
          {"1:FILE", "C:\\WORK\\FILE"},  // not a letter: the current drive
      };
  for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.Path), c.Expected) << c.Path;
  SetCurrentDirSource(RootCurrent);
  // The root already ends in a backslash, so a second one must not be added.
  EXPECT_EQ(ExpandPath("FILE"), "C:\\FILE");
  // Removes the stub, whose fixed answers would otherwise reach the tests that follow.
  SetCurrentDirSource(nullptr);
}

TEST(HeapString, UsesExactlyLengthPlusOneBytesOfTheHeap) {
  HeapInit(64);
  std::uint8_t* empty = HeapString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HeapStringText(empty), "");
  // A zero length still takes its length byte, and that byte costs a full granule.
  EXPECT_EQ(MemAvail(), 64u - HeapGranule);

  std::uint8_t* text = HeapString("Add to archive");
  ASSERT_NE(text, nullptr);
  // The first byte is the length; 14 + 1 = 15 bytes round up to 16, leaving 64 - 8 - 16 = 40.
  EXPECT_EQ(text[0], 14);
  EXPECT_EQ(HeapStringText(text), "Add to archive");

  // 40 free bytes left: a 40-character text needs 41.
  EXPECT_EQ(HeapString(std::string(40, 'x')), nullptr);
  EXPECT_EQ(HeapStringText(nullptr), "");

  FreeHeapString(text);
  FreeHeapString(empty);
  FreeHeapString(nullptr);
  EXPECT_EQ(MemAvail(), 64u);
  EXPECT_EQ(MaxAvail(), 64u);
  HeapInit();
}

}  // namespace

namespace {

// The default source asks the DOS view for the drive's current directory.
TEST(Paths, ExpandPathThroughTheDosView) {
  namespace fs = std::filesystem;
  const kstr_test::ScopedScratchFolder scratch("kstr-expand");
  const fs::path& root = scratch.Path();
  fs::create_directories(root / "c" / "WORK");
  fs::create_directories(root / "d" / "DATA");
  // The three arguments give the host folder behind each drive, each drive's current directory,
  // and the current drive.
  ASSERT_TRUE(DosInitHostWith("C=" + (root / "c").string() + ";D=" + (root / "d").string(), "C:\\WORK;D:\\DATA", 'C'));
  EXPECT_EQ(ExpandPath("FILE"), "C:\\WORK\\FILE");
  EXPECT_EQ(ExpandPath("\\FILE"), "C:\\FILE");
  EXPECT_EQ(ExpandPath("d:NOTES.TXT"), "D:\\DATA\\NOTES.TXT");
  // The same relative name must follow the change at once, so expansion has to ask for the
  // directory on each call.
  ASSERT_EQ(DosChDir("C:\\"), 0);
  EXPECT_EQ(ExpandPath("FILE"), "C:\\FILE");
  DosInitHostWith("");
}

}  // namespace
