// The main screen on terminals of several sizes: both windows fill what the title rows and the
// status panel leave, a page is what a window holds, PgDn moves by that page, and a resize lays
// the screen out again; run through the real start-up and main loop on a headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../common/headless_start.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "commandbar/command_bar.h"
#include "core/file_list.h"
#include "core/list_cursor.h"
#include "core/settings.h"
#include "panels/panel_display.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace fs = std::filesystem;

namespace {

struct Size {
  int Cols, Rows;              // the terminal's
  int ScreenCols, ScreenRows;  // the screen the program lays out
};

// 80 x 24 is one row short of the screen: the terminal shows it without its title row.
constexpr Size Sizes[] = {
    {80, 24, 80, 25}, {80, 25, 80, 25}, {100, 30, 100, 30}, {132, 43, 132, 43}, {200, 60, 200, 60},
};

constexpr char UpperLeft = '\xD5', UpperRight = '\xB8', LowerLeft = '\xD4', LowerRight = '\xBE';
constexpr char Vertical = '\xB3';

char At(int column, int row) { return ScreenRowText(row)[static_cast<std::size_t>(column - 1)]; }

// The name a window's text row shows (from one past the tag column).
std::string NameOnRow(int textLeft, int row) {
  std::string text = ScreenRowText(row).substr(static_cast<std::size_t>(textLeft), 13);
  text.erase(text.find_last_not_of(' ') + 1);
  return text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
}

// The name line k shows: the 8.3 name up to 100 columns, the host name on the wider screens here.
std::string FileName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, ScreenCols > 100 ? "F%03d.DAT" : "F%03d     DAT", k);
  return name;
}

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-size");
    for (const char* folder : {"c/left", "c/right"}) fs::create_directories(root_ / folder);
    std::ofstream(root_ / "c" / "KSTR.EXE") << "program";
    for (int k = 1; k <= 200; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.DAT", k);
      std::ofstream(root_ / "c/left" / name) << "x";
      std::ofstream(root_ / "c/right" / name) << "x";
    }
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  void Start(int cols, int rows) {
    Settings = kstr_test::HeadlessSettings();
    std::uint16_t count =
        kstr_test::StartHeadless({.Drives = "C=" + (root_ / "c").string(), .Cols = cols, .Rows = rows});
    ForgetCommandBar();
    MainLoopStart(0, count);
    MainLoopTurn();  // the first turn: the left window active
  }
  void Turn(std::uint16_t code) {
    QueueKey(code);
    MainLoopTurn();
  }

  // Both frames from the row under the title rows down to the status panel, the two windows
  // sharing the width; the status panel on the screen's last six rows, its right half under
  // the right window; the first page of each window as long as the window.
  static void ExpectLayout(int cols, int rows) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    ASSERT_EQ(ScreenCols, cols);
    ASSERT_EQ(ScreenRows, rows);
    const int bottom = rows - 6, half = cols / 2;
    const int frames[4] = {2, half - 2, half + 2, cols - 2};
    EXPECT_EQ(At(frames[0], 3), UpperLeft);
    EXPECT_EQ(At(frames[1], 3), UpperRight);
    EXPECT_EQ(At(frames[2], 3), UpperLeft);
    EXPECT_EQ(At(frames[3], 3), UpperRight);
    EXPECT_EQ(At(frames[0], bottom), LowerLeft);
    EXPECT_EQ(At(frames[1], bottom), LowerRight);
    EXPECT_EQ(At(frames[2], bottom), LowerLeft);
    EXPECT_EQ(At(frames[3], bottom), LowerRight);
    for (int row = 4; row < bottom; ++row)
      for (int column : frames) EXPECT_EQ(At(column, row), Vertical) << "column " << column << " row " << row;
    EXPECT_EQ(PageLines(), rows - 10);
    EXPECT_EQ(ScreenRowText(bottom + 1).substr(2, 14), "Total Files  =");
    EXPECT_EQ(ScreenRowText(bottom + 3).substr(static_cast<std::size_t>(half + 2), 27), "Slash (/ or \\) key for menu");
    EXPECT_EQ(ScreenRowText(bottom + 5).substr(2, 12), "File Time  =");
    // The right window, inactive, shows its whole first page.
    EXPECT_EQ(NameOnRow(half + 3, 4), FileName(1));
    EXPECT_EQ(NameOnRow(half + 3, bottom - 1), FileName(rows - 10));
  }

  fs::path root_;
};

class ScreenSizeTest : public ScreenFixture, public ::testing::WithParamInterface<Size> {};
using ScreenResizeTest = ScreenFixture;

TEST_P(ScreenSizeTest, WindowsFillTheScreenAndPgDnMovesByTheirPage) {
  const Size size = GetParam();
  Start(size.Cols, size.Rows);
  ExpectLayout(size.ScreenCols, size.ScreenRows);
  const int page = size.ScreenRows - 10, bottom = size.ScreenRows - 6;
  EXPECT_EQ(NameOnRow(4, bottom - 1), FileName(page));
  Turn(MakeKeyCode(ScanDown, 0));
  Turn(MakeKeyCode(ScanPgDn, 0));
  EXPECT_EQ(CursorIndex, page + 2);
  EXPECT_EQ(PanelRow, 2);
  EXPECT_EQ(NameOnRow(4, 4), FileName(page + 1));
  EXPECT_NE(ScreenRowText(bottom).find(" Page 2 "), std::string::npos) << ScreenRowText(bottom);
  Turn(MakeKeyCode(ScanPgUp, 0));
  EXPECT_EQ(CursorIndex, 2);
  EXPECT_NE(ScreenRowText(bottom).find(" Page 1 "), std::string::npos) << ScreenRowText(bottom);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest, ::testing::ValuesIn(Sizes),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.Cols) + "x" + std::to_string(info.param.Rows);
                         });

// A resize while the main loop waits lays the screen out at the new size; the cursor stays on
// its entry, on the row the new page length gives it.
TEST_F(ScreenResizeTest, AResizeLaysTheScreenOutAgain) {
  Start(132, 43);
  for (int k = 0; k < 40; ++k) Turn(MakeKeyCode(ScanDown, 0));
  ASSERT_EQ(CursorIndex, 41);
  ResizeHeadlessTerminal(80, 25);
  Turn(MakeKeyCode(ScanDown, 0));
  ExpectLayout(80, 25);
  EXPECT_EQ(CursorIndex, 42);
  EXPECT_EQ(PanelRow, 42 - 30);
  EXPECT_EQ(NameOnRow(4, 4), FileName(31));
  EXPECT_NE(ScreenRowText(19).find(" Page 3 "), std::string::npos) << ScreenRowText(19);
  ResizeHeadlessTerminal(200, 60);
  Turn(MakeKeyCode(ScanUp, 0));
  ExpectLayout(200, 60);
  EXPECT_EQ(CursorIndex, 41);
  EXPECT_EQ(PanelRow, 41);
  EXPECT_EQ(NameOnRow(4, 4 + 40), FileName(41));
}

}  // namespace
