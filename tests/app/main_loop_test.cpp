// The real start-up and main loop on a headless screen with scripted keys, over temporary
// folders presented as drive C:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/param_name.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "core/sort.h"
#include "panels/panel_display.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace fs = std::filesystem;

namespace {

// Every test works in the same order: put files into left and right under root_, call Start, press
// keys with Keys, then read the screen text and the loop's globals. Files must exist before Start
// to be in the first lists; one made later shows only after a key that reads the folder again.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-loop");
    fs::create_directory(root_ / "left");
    fs::create_directory(root_ / "right");
    std::ofstream(root_ / "KSTR.EXE") << "program";
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  void AddFile(const std::string& folder, const std::string& name, std::size_t size) {
    std::ofstream(root_ / folder / name, std::ios::binary) << std::string(size, 'x');
  }
  // Makes F01.DAT, F02.DAT and so on, file i holding i bytes. The two-digit number keeps name
  // order equal to number order up to 99, so a test can take entry n of the list to be file n.
  void AddFiles(int count) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.DAT", i);
      AddFile("left", name, static_cast<std::size_t>(i));
    }
  }

  // Start-up and the first turn (the simulated Tab that gives the left window the focus).
  void Start() {
    // The settings come first because the start-up works from them, and the count it returns goes
    // on to MainLoopStart. This assignment replaces the whole settings record, so a test that
    // needs another value, such as the sort type, must repeat these steps itself and change it in
    // between.
    Settings = kstr_test::HeadlessSettings();
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + root_.string()});
    MainLoopStart(0, count);
    MainLoopTurn();
  }
  // Runs exactly one loop turn for each key, with the same shift state for all of them. Work that
  // a key leaves for the following turn is not done yet on return: the exchange test has to add a
  // turn of its own.
  void Keys(std::initializer_list<std::uint16_t> codes, std::uint8_t shift = 0) {
    for (std::uint16_t code : codes) {
      QueueKey(code, shift);
      MainLoopTurn();
    }
  }
  static std::uint16_t Scan(std::uint8_t scan) { return MakeKeyCode(scan, 0); }
  // The cast to an unsigned byte keeps a character above 127 from being sign-extended into the
  // scan half of the key code.
  static std::uint16_t Char(std::uint8_t scan, char c) { return MakeKeyCode(scan, static_cast<std::uint8_t>(c)); }

  fs::path root_;
};

TEST_F(MainLoopTest, FirstTurnFillsBothWindowsAndFocusesTheLeft) {
  AddFiles(3);
  AddFile("right", "NOTES.TXT", 10);
  Start();
  EXPECT_FALSE(RightWindowActive);
  EXPECT_EQ(ActiveCount, 3);
  // The windows stand side by side, so one screen row holds a line of each: the first file of the
  // left and of the right window are both looked for in row 4.
  EXPECT_NE(ScreenRowText(4).find("F01      DAT"), std::string::npos) << ScreenRowText(4);
  EXPECT_NE(ScreenRowText(4).find("NOTES    TXT"), std::string::npos) << ScreenRowText(4);
  EXPECT_NE(ScreenRowText(3).find("C:\\LEFT\\*.*"), std::string::npos);
  EXPECT_NE(ScreenRowText(20).find("Total Files  =          3"), std::string::npos) << ScreenRowText(20);
  // The right window lost the focus: its last cursor line carries the marker.
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRowText(4)[42]), 0xDB);
}

struct PagingCase {
  int files;
  // Up to three scan codes. Slots a case leaves out are zero by aggregate initialisation, and the
  // test skips zeros.
  std::uint16_t keys[3];
  std::uint16_t entry;
  std::uint8_t row;
  const char* label;
};

// A page holds 15 entries, so after a jump the row is (entry - 1) % 15 + 1: entry 30 is row 15 of
// page 2, entry 16 is row 1. PgDn keeps the row: Down twice from entry 1 gives 3, then PgDn gives
// 18, still row 3. Up on entry 1 wraps within the page only, to 15 of 16 files.
const PagingCase PagingAndWrapRulesCases[] = {
    {15, {ScanEnd}, 15, 15, " Page 1 "},
    {16, {ScanEnd}, 16, 1, " Page 2 "},
    {30, {ScanEnd}, 30, 15, " Page 2 "},
    {16, {ScanUp}, 15, 15, " Page 1 "},  // Up on entry 1: bottom of the first page
    {10, {ScanUp}, 10, 10, " Page 1 "},
    {16, {ScanEnd, ScanDown}, 16, 1, " Page 2 "},  // Down on the last entry: top row of its page
    {30, {ScanDown, ScanDown, ScanPgDn}, 18, 3, " Page 2 "},
    {30, {ScanDown, ScanPgDn, ScanPgUp}, 2, 2, " Page 1 "},
    {20, {ScanDown, ScanDown, ScanPgDn}, 18, 3, " Page 2 "},
    {20, {ScanDown, ScanDown, ScanDown}, 4, 4, " Page 1 "},
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << (c.files); }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PagingAndWrapRulesTest : public MainLoopTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingAndWrapRulesTest, Case) {
  const auto& c = GetParam();
  AddFiles(c.files);
  Start();
  for (std::uint16_t k : c.keys)
    if (k) Keys({Scan(static_cast<std::uint8_t>(k))});
  EXPECT_EQ(CursorIndex, c.entry);
  EXPECT_EQ(PanelRow, c.row);
  EXPECT_NE(ScreenRowText(19).find(c.label), std::string::npos) << ScreenRowText(19);
  char name[8];
  std::snprintf(name, sizeof name, "F%02d", c.entry);
  // Window row 1 is screen row 4 and row 15 is screen row 18, hence the 3 added to the row.
  EXPECT_NE(ScreenRowText(static_cast<std::uint8_t>(3 + c.row)).find(name), std::string::npos)
      << ScreenRowText(static_cast<std::uint8_t>(3 + c.row));
}

INSTANTIATE_TEST_SUITE_P(MainLoopTest, PagingAndWrapRulesTest, ::testing::ValuesIn(PagingAndWrapRulesCases),
                         kstr_test::CaseName());

TEST_F(MainLoopTest, ScrollingDownPastTheLastRowKeepsTheBarOnRow15) {
  AddFiles(20);
  Start();
  // Fourteen presses bring the bar from entry 1 to row 15. The fifteenth scrolls the list by one
  // instead of turning the page, so the window then shows F02 to F16. Entry 16 is thus on row 15
  // here, while End puts it on row 1 of page 2.
  for (int i = 0; i < 15; ++i) Keys({Scan(ScanDown)});
  EXPECT_EQ(CursorIndex, 16);
  EXPECT_EQ(PanelRow, 15);
  EXPECT_NE(ScreenRowText(18).find("F16"), std::string::npos);
  EXPECT_NE(ScreenRowText(4).find("F02"), std::string::npos);
}

TEST_F(MainLoopTest, JumpToLetterNeverMatchesTheFirstEntry) {
  AddFile("left", "APPLE.TXT", 1);
  AddFile("left", "BANANA.TXT", 1);
  AddFile("left", "CHERRY.TXT", 1);
  Start();
  ASSERT_EQ(ActiveCount, 3);
  Keys({Char(ScanC, 'c')});
  EXPECT_EQ(CursorIndex, 3);
  // Only entry 1 begins with A: the cursor stays where it is.
  Keys({Char(ScanA, 'a')});
  EXPECT_EQ(CursorIndex, 3);
  // The cursor is on entry 3 and BANANA is entry 2, so the search must also find entries above the
  // cursor. The capital here and the small c before show that either case works.
  Keys({Char(ScanB, 'B')});
  EXPECT_EQ(std::string(ActiveList[CursorIndex - 1].Name, 6), "BANANA");
}

TEST_F(MainLoopTest, TagsCountWholeClusters) {
  AddFile("left", "ONE.TXT", 1);
  AddFile("left", "EMPTY.TXT", 0);
  AddFile("left", "TWO.TXT", 2);
  Start();
  // The byte check below counts one cluster each for the 1-byte and the 2-byte file. With clusters
  // of a single byte the second file would take two, and the expected sum would not hold.
  ASSERT_GT(ClusterSize, 1);
  Keys({Char(ScanSpace, ' '), Char(ScanSpace, ' '), Char(ScanSpace, ' ')});
  EXPECT_EQ(TaggedFileCount, 3);
  EXPECT_EQ(TaggedBytes, 2u * ClusterSize);                      // the empty file takes no cluster
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRowText(4)[2]), 4);  // the tag mark
  EXPECT_NE(ScreenRowText(22).find("Files Tagged =          3"), std::string::npos) << ScreenRowText(22);
  // Minus untags, equals tags, and Space in the right window does nothing.
  Keys({Scan(ScanHome), Char(0x0C, '-')});
  EXPECT_EQ(TaggedFileCount, 2);
  Keys({Char(ScanTab, '\t'), Char(ScanSpace, ' ')});
  EXPECT_TRUE(RightWindowActive);
  EXPECT_EQ(TaggedFileCount, 2);
}

TEST_F(MainLoopTest, TaggedOnlyViewTwiceComesBackWithTheSameTags) {
  AddFiles(5);
  Start();
  // Space tags and moves on by one: Down goes to entry 2, Space tags F02 and goes to 3, Down goes
  // to 4, Space tags F04.
  Keys({Scan(ScanDown), Char(ScanSpace, ' '), Scan(ScanDown), Char(ScanSpace, ' ')});
  ASSERT_EQ(TaggedFileCount, 2);
  Keys({Scan(ScanT)}, ShiftAlt);
  EXPECT_TRUE(TaggedOnlyView);
  EXPECT_EQ(ActiveCount, 2);
  EXPECT_NE(ScreenRowText(4).find("F02"), std::string::npos);
  EXPECT_NE(ScreenRowText(5).find("F04"), std::string::npos);
  Keys({Scan(ScanT)}, ShiftAlt);
  EXPECT_FALSE(TaggedOnlyView);
  EXPECT_EQ(ActiveCount, 5);
  EXPECT_EQ(TaggedFileCount, 2);
  // The flags count from 0 and the entries from 1: flag 1 belongs to F02 and flag 3 to F04.
  EXPECT_EQ(TagFlags[1], 1);
  EXPECT_EQ(TagFlags[3], 1);
  EXPECT_EQ(TagFlags[0] + TagFlags[2] + TagFlags[4], 0);
}

// Ctrl-V reads the left window again with its tags: they stay on the files, not the rows.
TEST_F(MainLoopTest, RereadKeepsTheTagsOnTheirFiles) {
  AddFile("left", "BBB.TXT", 1);
  AddFile("left", "CCC.TXT", 1);
  AddFile("left", "DDD.TXT", 1);
  Start();
  Keys({Scan(ScanDown), Char(ScanSpace, ' '), Char(ScanSpace, ' ')});
  ASSERT_EQ(TaggedFileCount, 2);
  // AAA comes in at the top and DDD goes, so the count is still 3 but CCC moves from row 2 to row
  // 3. Tags kept by row would now mark BBB and CCC; kept by file, only CCC has one.
  AddFile("left", "AAA.TXT", 1);
  fs::remove(root_ / "left" / "DDD.TXT");
  Keys({MakeKeyCode(ScanV, 0x16)}, ShiftCtrl);
  ASSERT_EQ(ActiveCount, 3);
  std::vector<std::string> tagged;
  for (std::uint16_t i = 0; i < ActiveCount; ++i)
    if (TagFlags[i]) tagged.push_back(EntryFileName(ActiveList[i]));
  EXPECT_EQ(tagged, std::vector<std::string>{"CCC.TXT"});
  EXPECT_EQ(TaggedFileCount, 1);
  EXPECT_EQ(TaggedBytes, ClusterSize);
  EXPECT_NE(ScreenRowText(22).find("Files Tagged =          1"), std::string::npos) << ScreenRowText(22);
  // The mark is drawn on CCC's row (row 3 of the window, screen row 6) and nowhere else.
  for (int row = 4; row <= 6; ++row)
    EXPECT_EQ(static_cast<std::uint8_t>(ScreenRowText(row)[2]), row == 6 ? 4 : ' ') << ScreenRowText(row);
}

// Sparse files past 4 GiB: their lines, their order by size and the byte totals.
TEST_F(MainLoopTest, SizesPastFourGiBAreShownSortedAndCounted) {
  constexpr std::uint64_t GiB = 1ull << 30;
  // The sizes are shown in ten columns with a unit that fits: 12 GiB is 12 * 1048576 = 12582912K,
  // while 3000 GiB would be 3145728000K, eleven characters, and so appears as 3072000M.
  const struct {
    const char* Name;
    std::uint64_t Size;
    const char* Shown;
  } files[] = {
      {"TWELVE.DAT", 12 * GiB, " 12582912K"},
      {"FIVE.DAT", 5 * GiB, "  5242880K"},
      {"HUGE.DAT", 3000 * GiB, "  3072000M"},
  };
  for (const auto& f : files) {
    AddFile("left", f.Name, 0);
    std::error_code failed;
    // The error_code form does not throw, so a file system that refuses such a size skips the test
    // instead of failing it.
    fs::resize_file(root_ / "left" / f.Name, f.Size, failed);
    if (failed) GTEST_SKIP() << "no sparse file of " << f.Size << " bytes here: " << failed.message();
  }
  Settings = kstr_test::HeadlessSettings();
  Settings.SortType = SortBySize;
  std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + root_.string()});
  MainLoopStart(0, count);
  MainLoopTurn();
  ASSERT_EQ(ActiveCount, 3);
  // Ascending by the real size.
  for (int i : {0, 1, 2}) {
    // Maps list position to table row: FIVE, TWELVE, HUGE. An order by the low 32 bits would
    // differ, since 5 GiB leaves 1 GiB there and the other two leave 0.
    const auto& f = files[i == 0 ? 1 : i == 1 ? 0 : 2];
    EXPECT_NE(ScreenRowText(4 + i).find(f.Shown), std::string::npos) << ScreenRowText(4 + i);
    EXPECT_EQ(EntryFileName(ActiveList[i]), f.Name);
  }
  // 5 + 12 + 3000 = 3017 GiB, times 1024 is 3,089,408M. Below, the tagged sum without FIVE is 3012
  // GiB, or 3,084,288M.
  EXPECT_NE(ScreenRowText(21).find("Total Bytes  = 3,089,408M"), std::string::npos) << ScreenRowText(21);
  Keys({Scan(ScanDown), Char(ScanSpace, ' ')});
  EXPECT_EQ(TaggedBytes, 12 * GiB);
  EXPECT_NE(ScreenRowText(23).find("Bytes Tagged =  12582912K"), std::string::npos) << ScreenRowText(23);
  Keys({Char(ScanSpace, ' ')});
  EXPECT_NE(ScreenRowText(23).find("Bytes Tagged = 3,084,288M"), std::string::npos) << ScreenRowText(23);
}

// A figure wider than its 10 columns (a 200 MB total) leaves nothing behind when a shorter one
// is drawn over it: the tagged bytes after the untag, the total in the directory list, the
// left column's counts once the right window has the focus.
TEST_F(MainLoopTest, AShorterFigureLeavesNoDigitsOfAWiderOne) {
  AddFile("left", "BIG.DAT", 0);
  fs::resize_file(root_ / "left" / "BIG.DAT", 200000000);
  Start();
  ASSERT_NE(ScreenRowText(21).find("Total Bytes  = 200,0"), std::string::npos) << ScreenRowText(21);
  Keys({Char(ScanSpace, ' ')});
  // Only the beginning is compared because tagged bytes are rounded up to whole clusters: with
  // clusters of 4096 bytes the figure would be 200,003,584.
  ASSERT_NE(ScreenRowText(23).find("Bytes Tagged = 200,0"), std::string::npos) << ScreenRowText(23);
  Keys({Scan(ScanUp), Char(ScanSpace, ' ')});
  // Compares all 30 columns, trailing blanks included. A search for the text alone would still
  // pass with a digit of the wider figure left behind the 0.
  EXPECT_EQ(ScreenRowText(23).substr(2, 30), "Bytes Tagged =          0     ") << ScreenRowText(23);
  Keys({Scan(ScanTab)});
  EXPECT_EQ(ScreenRowText(21).substr(2, 30), std::string(30, ' ')) << ScreenRowText(21);
  Keys({Scan(ScanTab), Scan(ScanF5)});
  EXPECT_EQ(ScreenRowText(21).substr(2, 30), "Total Bytes  =          0     ") << ScreenRowText(21);
}

TEST_F(MainLoopTest, ExchangeSwapsTheWindowsAndKeepsTheFocusSide) {
  AddFiles(2);
  AddFile("right", "R.TXT", 3);
  Start();
  Keys({Scan(ScanF4)});
  MainLoopTurn();  // the switch the exchange arranged
  EXPECT_FALSE(RightWindowActive);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\RIGHT\\*.*");
  EXPECT_EQ(Settings.RightPathSpec.Str(), "C:\\LEFT\\*.*");
  EXPECT_EQ(LeftPanel.Count, 1);
  EXPECT_EQ(RightPanel.Count, 2);
  EXPECT_NE(ScreenRowText(4).find("R        TXT"), std::string::npos) << ScreenRowText(4);
}

// The main loop's key table, key by key, by what each one shows: five files on the left, one on
// the right, the left window current. A case may press keys first, and may make a file after
// the start that only a re-read shows. Row 0: the key is unused and the screen stays as it was.
struct KeyPress {
  std::uint8_t Scan;
  std::uint8_t Char;
  std::uint8_t Shift;
};

struct KeyTableCase {
  const char* Name;
  std::vector<KeyPress> Before;
  KeyPress Key;
  // NEW.DAT raises the left count from 5 to 6 only if the key reads the folder. The Down case
  // makes the same file and must still show 5, which proves that the other cases see a real
  // re-read.
  bool FileMadeAfterStart;
  int Row;
  const char* Shown;
};

// Gives the control character a terminal key carries: 'T' is 20, 'A' is 1, 'Z' is 26. The letter
// must be a capital, or the result is no control character.
constexpr KeyPress Ctrl(std::uint8_t scan, char letter) {
  return {scan, static_cast<std::uint8_t>(letter - 'A' + 1), ShiftCtrl};
}

const KeyTableCase KeyTableCases[] = {
    {"CtrlT_TagsAll", {}, Ctrl(ScanT, 'T'), false, 22, "Files Tagged =          5"},
    {"F6_TagsAll", {}, {ScanF6, 0, 0}, false, 22, "Files Tagged =          5"},
    {"CtrlU_UntagsAll", {Ctrl(ScanT, 'T')}, Ctrl(ScanU, 'U'), false, 22, "Files Tagged =          0"},
    {"CtrlU_UntagsSomeTagged",
     {{ScanSpace, ' ', 0}, {ScanSpace, ' ', 0}},
     Ctrl(ScanU, 'U'),
     false,
     22,
     "Files Tagged =          0"},
    {"Space_TagsOne", {}, {ScanSpace, ' ', 0}, false, 22, "Files Tagged =          1"},
    {"GreyPlus_TagsOne", {}, {ScanGreyPlus, '+', 0}, false, 22, "Files Tagged =          1"},
    {"GreyMinus_UntagsOne", {Ctrl(ScanT, 'T')}, {ScanGreyMinus, '-', 0}, false, 22, "Files Tagged =          4"},
    {"Tab_GoesToTheRight", {}, {ScanTab, '\t', 0}, false, 20, "Total Files  =          1"},
    {"Right_GoesToTheRight", {}, {ScanRight, 0, 0}, false, 20, "Total Files  =          1"},
    {"Left_GoesToTheRight", {}, {ScanLeft, 0, 0}, false, 20, "Total Files  =          1"},
    {"TabTwice_BackToTheLeft", {{ScanTab, '\t', 0}}, {ScanTab, '\t', 0}, false, 20, "Total Files  =          5"},
    {"F12_ReadsTheFolderAgain", {}, {ScanF12, 0, 0}, true, 20, "Total Files  =          6"},
    {"CtrlX_ReadsTheFolderAgain", {}, Ctrl(ScanX, 'X'), true, 20, "Total Files  =          6"},
    {"CtrlV_ReadsTheLeftAgain", {}, Ctrl(ScanV, 'V'), true, 20, "Total Files  =          6"},
    {"Down_ReadsNothing", {}, {ScanDown, 0, 0}, true, 20, "Total Files  =          5"},
    {"CtrlZ_Unused", {}, Ctrl(ScanZ, 'Z'), false, 0, ""},
    {"CtrlK_Unused", {}, Ctrl(ScanK, 'K'), false, 0, ""},
    {"CtrlL_Unused", {}, Ctrl(ScanL, 'L'), false, 0, ""},
    {"CtrlC_Unused", {}, Ctrl(ScanC, 'C'), false, 0, ""},
    {"AltC_Unused", {}, {ScanC, 0, ShiftAlt}, false, 0, ""},
};

void PrintTo(const KeyTableCase& c, std::ostream* os) { *os << c.Name; }

class KeyTableTest : public MainLoopTest, public ::testing::WithParamInterface<KeyTableCase> {};

TEST_P(KeyTableTest, KeyShowsItsEffect) {
  const KeyTableCase& c = GetParam();
  AddFiles(5);
  AddFile("right", "R.TXT", 3);
  Start();
  for (const KeyPress& k : c.Before) Keys({MakeKeyCode(k.Scan, k.Char)}, k.Shift);
  if (c.FileMadeAfterStart) AddFile("left", "NEW.DAT", 7);
  std::vector<std::string> before;
  // Taken after the earlier keys and the new file, so the comparison for an unused key covers that
  // key's turn alone.
  for (int row = 1; row <= 25; ++row) before.push_back(ScreenRowText(row));
  Keys({MakeKeyCode(c.Key.Scan, c.Key.Char)}, c.Key.Shift);
  if (c.Row == 0) {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRowText(row), before[row - 1]) << "row " << row;
  } else {
    EXPECT_NE(ScreenRowText(c.Row).find(c.Shown), std::string::npos) << ScreenRowText(c.Row);
  }
}

// googletest accepts only letters, digits and underscores in these names, and each must be unique,
// so the Name of a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(MainLoopTest, KeyTableTest, ::testing::ValuesIn(KeyTableCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file of 20 December 2026 as the window lists it: a two-digit year, the columns in place.
TEST_F(MainLoopTest, AFileOf2026ShowsTheYearAsTwoDigits) {
  AddFile("left", "NEW.TXT", 12283864);
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 11 is December. The -1 below lets mktime find
  // out whether summer time applies.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 20;
  when.tm_hour = 10;
  when.tm_isdst = -1;
  const std::time_t stamp = std::mktime(&when);
  const timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "left" / "NEW.TXT").c_str(), times, 0), 0);
  Start();
  EXPECT_NE(ScreenRowText(4).find(" NEW      TXT 12/20/26  12283864*"), std::string::npos) << ScreenRowText(4);
}

TEST(FileLine, DatesSizesAndTheArchiveMark) {
  struct Case {
    std::uint64_t size;
    int year;
    std::uint8_t attr;
    const char* expected;
  };
  // The size has nine columns. Commas are dropped first (12283864), then the unit grows, rounding
  // up: 1234567890 / 1024 = 1205632.7 gives 1205633K, and 123456789012345 bytes are 114978.09 GiB,
  // shown as 114,979G. Commas return when they fit.
  const Case cases[] = {
      {1234567, 1989, 0x20, " README   TXT 07/04/89 1,234,567*"},
      {1234, 1989, 0x00, " README   TXT 07/04/89     1,234 "},
      {123, 2001, 0x20, " README   TXT 07/04/01       123*"},
      {12283864, 2026, 0x20, " README   TXT 07/04/26  12283864*"},
      {123456789, 2000, 0x20, " README   TXT 07/04/00 123456789*"},
      {1234567890, 1990, 0x20, " README   TXT 07/04/90  1205633K*"},
      {0xFFFFFFFFull, 1990, 0x20, " README   TXT 07/04/90  4194304K*"},
      {12000000000ull, 1990, 0x20, " README   TXT 07/04/90 11718750K*"},
      {123456789012ull, 1990, 0x20, " README   TXT 07/04/90  117,738M*"},
      {5000000000000ull, 1990, 0x20, " README   TXT 07/04/90  4768372M*"},
      {123456789012345ull, 1990, 0x20, " README   TXT 07/04/90  114,979G*"},
  };
  for (const Case& c : cases) {
    FileEntry e{};
    e.Attr = c.attr;
    // The record holds only 32 bits, so a larger size is capped there and the real one goes in as
    // the second argument.
    e.Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.size, 0xFFFFFFFFu));
    // DOS date: years since 1980 from bit 9, month from bit 5, day below. For 1989 that is 9 << 9
    // | 7 << 5 | 4 = 4836.
    e.Date = static_cast<std::uint16_t>((c.year - 1980) << 9 | 7 << 5 | 4);
    std::memcpy(e.Name, "README", 6);
    std::memcpy(e.Ext, "TXT", 3);
    // An entry outside the lists shows its record's size; the size given is shown instead.
    if (c.size <= 0xFFFFFFFFu) {
      EXPECT_EQ(FormatFileLine(e), c.expected);
    }
    EXPECT_EQ(FormatFileLine(e, c.size), c.expected);
    EXPECT_EQ(FormatFileLine(e, c.size).size(), 33u);
  }
  // DOS time: hours from bit 11, minutes from bit 5, then seconds in steps of two, so the 3 is
  // shown as 06 and hour 14 as 02 p.m.
  EXPECT_EQ(FileTimeText(static_cast<std::uint16_t>(14 << 11 | 5 << 5 | 3)), "02:05:06 p.m.");
  EXPECT_EQ(FileTimeText(static_cast<std::uint16_t>(0 << 11 | 30 << 5)), "00:30:00 a.m");
}

}  // namespace
