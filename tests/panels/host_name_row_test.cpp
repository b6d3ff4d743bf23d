// The row below the file time: the host's own name of the file under the cursor, while the
// windows show 8.3 names; run through the real start-up and main loop on a headless screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "app/main_loop.h"
#include "core/file_list.h"
#include "core/settings.h"
#include "panels/panel_display.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/strings.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace fs = std::filesystem;

namespace {

class HostNameRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-hostname");
    for (const char* folder : {"c/left", "c/right"}) fs::create_directories(root_ / folder);
    std::ofstream(root_ / "c" / "KSTR.EXE") << "program";
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  void File(const std::string& folder, const std::string& name) { std::ofstream(root_ / "c" / folder / name) << "x"; }

  void Start(int cols = 80, int rows = 25) {
    Settings = kstr_test::HeadlessSettings();
    std::uint16_t count =
        kstr_test::StartHeadless({.Drives = "C=" + (root_ / "c").string(), .Cols = cols, .Rows = rows});
    MainLoopStart(0, count);
    MainLoopTurn();
  }
  void Key(std::uint8_t scan, std::uint8_t ch = 0) {
    QueueKey(MakeKeyCode(scan, ch));
    MainLoopTurn();
  }

  // Row 25 from column 3 to 41 as a UTF-8 terminal shows it, blanks at the end dropped.
  static std::string NameRow() {
    std::string row = ScreenRowUtf8(25);
    std::string part =
        row.substr(2, row.find("  ", 2) == std::string::npos ? std::string::npos : row.find("  ", 2) - 2);
    return part;
  }
  // The name the active window's bar shows: 8 + blank + 3 characters, after the line's first blank.
  static std::string BarName(bool right) { return ScreenRowText(3 + PanelRowOfCursor()).substr(right ? 44 : 4, 12); }
  static int PanelRowOfCursor() { return (CursorIndex - 1) % 15 + 1; }

  fs::path root_;
};

TEST_F(HostNameRowTest, TheFileUnderTheCursorIsShownByItsHostNameWhileTheWindowShowsItsDosName) {
  const std::map<std::string, std::string> shown = {
      // host name -> what the row shows (39 columns: a longer name ends in the cut mark)
      {"Meeting Notes 2026.txt", "Meeting Notes 2026.txt"},
      {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
      {"affs_hardblocks.h", "affs_hardblocks.h"},
      {"README.TXT", "README.TXT"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA plan of the whole team for 2026.txt",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA plan of the whole team for 2026.t\xC2\xBB"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
  };
  for (const auto& [host, row] : shown) File("left", host);
  Start();
  ASSERT_EQ(ActiveCount, shown.size());
  std::map<std::string, std::string> seen;  // what the row showed -> the bar's DOS name
  for (std::size_t k = 1; k <= shown.size(); ++k) {
    ASSERT_EQ(CursorIndex, k);
    seen[NameRow()] = BarName(false);
    Key(ScanDown);
  }
  for (const auto& [host, row] : shown) {
    ASSERT_EQ(seen.count(row), 1u) << row << " was not shown; row 25: " << NameRow();
    const std::string& dos = seen[row];
    // The window keeps the 8.3 name: upper case, no blank inside the name part.
    EXPECT_EQ(dos.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << dos;
    EXPECT_LE(dos.substr(0, dos.find(' ')).size(), 8u) << dos;
  }
  EXPECT_EQ(seen["README.TXT"], "README   TXT");
  EXPECT_EQ(seen["affs_hardblocks.h"].substr(0, 6), "AFFS_H");
}

TEST_F(HostNameRowTest, TheRowFollowsTheActiveWindowAndIsBlankWithoutAFile) {
  File("left", "left side name.txt");
  File("right", "right side name.txt");
  Start();
  EXPECT_EQ(NameRow(), "left side name.txt");
  Key(ScanTab, 9);
  ASSERT_TRUE(RightWindowActive);
  EXPECT_EQ(NameRow(), "right side name.txt");
  Key(ScanF5);  // the directory view lists folders, not files
  ASSERT_TRUE(DirectoryView);
  EXPECT_EQ(NameRow(), "");
  Key(ScanF5);
  EXPECT_EQ(NameRow(), "right side name.txt");
  fs::remove(root_ / "c" / "right" / "right side name.txt");
  Key(ScanF12);
  ASSERT_EQ(ActiveCount, 0);
  EXPECT_EQ(NameRow(), "");
  // The hot archive's half of the row is the status panel's as before.
  EXPECT_EQ(ScreenRowText(25).substr(42, 34), std::string(34, ' '));
}

// A wide window shows each file by its host name in a name column as wide as it holds (a longer
// name cut with the mark), the date, size and archive mark after it as an 80-column line has
// them; the tag column stays where it was; a resize to another wide size widens the column again.
TEST_F(HostNameRowTest, AWideWindowShowsItsFilesByTheirHostNames) {
  const std::string longName =
      "A very long file name that the name column of a window cannot hold at all, not even at 200.txt";
  const std::vector<std::string> names = {"Meeting Notes 2026.txt", "r\xC3\xA9sum\xC3\xA9.pdf", "README.TXT",
                                          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", longName};
  for (const std::string& name : names) {
    File("left", name);
    File("right", name);
  }
  struct Wide {
    int Cols, Rows;
    std::size_t NameCells;  // the name column of each window
    std::string LongShown;  // what the long name's line shows of it
  };
  const Wide sizes[] = {{200, 60, 72, longName.substr(0, 71) + "\xC2\xBB"},
                        {132, 43, 38, longName.substr(0, 37) + "\xC2\xBB"}};
  Start(sizes[0].Cols, sizes[0].Rows);
  Key(ScanF6);  // every file tagged
  for (const Wide& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Cols) + " x " + std::to_string(size.Rows));
    if (size.Cols != ScreenCols) {
      ResizeHeadlessTerminal(size.Cols, size.Rows);
      Key(ScanDown);
      Key(ScanUp);
    }
    ASSERT_EQ(ActiveCount, names.size());
    const std::size_t rightLine = static_cast<std::size_t>(size.Cols / 2 + 3);  // where the right window's line starts
    for (std::size_t k = 1; k <= ActiveCount; ++k) {
      const int row = 3 + static_cast<int>(k);
      const std::string cells = ScreenRowText(row), utf8 = ScreenRowUtf8(row);
      const std::string tail = FormatFileLine(ActiveList[k - 1]).substr(13);  // date, size and archive mark
      for (std::size_t line : {std::size_t{3}, rightLine}) {
        EXPECT_EQ(cells.substr(line, 1), " ") << cells;
        EXPECT_EQ(cells.substr(line + 1 + size.NameCells, tail.size()), tail) << cells;
      }
      EXPECT_EQ(cells[2], '\x04') << "the tag mark of line " << k;
      // Both windows show the host name (on the first line in the cursor bar and the marker).
      bool found = false;
      for (const std::string& name : names) {
        const std::string shown = name == longName ? size.LongShown : name;
        const std::size_t at = utf8.find(" " + shown + " ");
        if (at == std::string::npos) continue;
        found = true;
        EXPECT_NE(utf8.find(" " + shown + " ", at + 1), std::string::npos)
            << "the right window's line " << k << ": " << utf8;
      }
      EXPECT_TRUE(found) << utf8;
    }
  }
}

// A list scrolled by one line keeps each host name on its own file's line. Names that code page
// 437 cannot show are all "?" in the cells, so only the host text tells them apart; each line
// must name the file the list holds there, going down past the page and back up past its top.
TEST_F(HostNameRowTest, AScrolledWideWindowShowsEachFileByItsOwnName) {
  const char* letters[] = {"\xD0\xB0", "\xD0\xB1", "\xD0\xB2", "\xD0\xB3", "\xD0\xB4", "\xD0\xB5", "\xD0\xB6",
                           "\xD0\xB7", "\xD0\xB8", "\xD0\xB9", "\xD0\xBA", "\xD0\xBB", "\xD0\xBC", "\xD0\xBD",
                           "\xD0\xBE", "\xD0\xBF", "\xD1\x80", "\xD1\x81", "\xD1\x82", "\xD1\x83"};
  for (const char* letter : letters) File("left", std::string("\xD0\xB6") + letter + ".txt");
  Start(120, 25);
  ASSERT_EQ(ActiveCount, 20);
  const std::string folder = DirectoryPart(Settings.LeftPathSpec.View());
  struct Step {
    std::uint8_t Scan;
    int Times;
  } steps[] = {{ScanDown, 17}, {ScanUp, 16}};
  for (const Step& step : steps) {
    for (int i = 0; i < step.Times; ++i) Key(step.Scan);
    SCOPED_TRACE(step.Scan == ScanDown ? "down past the page" : "up past its top");
    const int top = CursorIndex - PanelRow + 1;  // the entry on the window's first line
    for (int line = 1; line <= static_cast<int>(PageLines()); ++line) {
      std::string host;
      ASSERT_EQ(DosToHostPath(WithBackslash(folder) + EntryFileName(ActiveList[top + line - 2]), host, true), 0);
      const std::string name = fs::path(host).filename().string();
      EXPECT_NE(ScreenRowUtf8(3 + line).find("  " + name + " "), std::string::npos)
          << "line " << line << " should name " << name << ": " << ScreenRowUtf8(3 + line);
    }
  }
}

}  // namespace
