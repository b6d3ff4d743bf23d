// What a window shows after its list was read again: only the entries it has, in both
// windows when an option changes both; run through the real start-up and main loop on a
// headless screen over temporary folders presented as drives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "commandbar/command_bar.h"

namespace fs = std::filesystem;

namespace {

class PanelRedrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-redraw");
    for (const char* folder : {"c/left", "c/right", "d"}) fs::create_directories(root_ / folder);
    std::ofstream(root_ / "c" / "KSTR.EXE") << "program";
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    kstr_test::RemoveScratchFolder(root_);
  }

  void Files(const std::string& folder, int count, const char* prefix = "F") {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d.DAT", prefix, i);
      std::ofstream(root_ / folder / name) << "x";
    }
  }

  void Start() {
    Settings = kstr_test::HeadlessSettings();
    Settings.FileLimit = fileLimit_;
    std::uint16_t count = kstr_test::StartHeadless(
        {.Drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string(), .Dirs = "C:\\;D:\\"});
    ForgetCommandBar();
    MainLoopStart(0, count);
    MainLoopTurn();
  }
  void Turn(std::uint16_t code, std::uint8_t shift = 0, std::initializer_list<std::uint16_t> then = {}) {
    QueueKey(code, shift);
    for (std::uint16_t k : then) QueueKey(k);
    MainLoopTurn();
  }

  // The names the text area of a window shows, row by row (blank rows as "").
  static std::vector<std::string> Shown(bool right) {
    std::vector<std::string> rows;
    const int from = right ? 43 : 4;  // one past the tag column
    for (int row = 4; row <= 18; ++row) {
      std::string text = ScreenRowText(row).substr(static_cast<std::size_t>(from), 12);
      text.erase(text.find_last_not_of(' ') + 1);
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
      rows.push_back(text);
    }
    return rows;
  }
  static int Filled(const std::vector<std::string>& rows) {
    int n = 0;
    for (const std::string& r : rows) n += !r.empty();
    return n;
  }
  // The rows after the first `used` are blank: no entry of an earlier list stays behind.
  static void ExpectOnly(bool right, int used) {
    std::vector<std::string> rows = Shown(right);
    for (int i = 0; i < 15; ++i) {
      if (i < used)
        EXPECT_FALSE(rows[i].empty()) << "row " << i + 1;
      else
        EXPECT_TRUE(rows[i].empty()) << "row " << i + 1 << " still shows " << rows[i];
    }
  }

  fs::path root_;
  std::uint16_t fileLimit_ = 250;
};

TEST_F(PanelRedrawTest, ARefreshAfterDeletingTenOfTwentyFilesShowsTen) {
  Files("c/left", 20);
  Start();
  ASSERT_EQ(Filled(Shown(false)), 15);
  for (int i = 1; i <= 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.DAT", i * 2);
    fs::remove(root_ / "c/left" / name);
  }
  Turn(MakeKeyCode(ScanX, 0x18), ShiftCtrl);
  EXPECT_EQ(ActiveCount, 10);
  ExpectOnly(false, 10);
  // Every name once: F01, F03 ... F19.
  std::vector<std::string> rows = Shown(false);
  EXPECT_EQ(rows[0], "F01      DAT");
  EXPECT_EQ(rows[9], "F19      DAT");

  // F12 does the same after the folder was emptied.
  for (const auto& entry : fs::directory_iterator(root_ / "c/left")) fs::remove(entry.path());
  Turn(MakeKeyCode(ScanF12, 0));
  EXPECT_EQ(ActiveCount, 0);
  EXPECT_NE(ScreenRowText(4).find("No files in this directory."), std::string::npos) << ScreenRowText(4);
  for (int row = 5; row <= 18; ++row) EXPECT_EQ(ScreenRowText(row).substr(3, 34), std::string(34, ' ')) << row;
}

TEST_F(PanelRedrawTest, ChangingToADriveOfFewerFilesShowsOnlyItsFiles) {
  Files("c/left", 12);
  Files("d", 3, "D");
  Start();
  Turn(MakeKeyCode(ScanF3, 0), 0, {MakeKeyCode(0x20, 'D')});
  EXPECT_EQ(Settings.LeftPathSpec.View(), "D:\\*.*");
  ExpectOnly(false, 3);
  EXPECT_EQ(Shown(false)[2], "D03      DAT");

  // And from there to an empty folder: nothing but the empty-list line.
  fs::remove_all(root_ / "d");
  fs::create_directories(root_ / "d");
  Turn(MakeKeyCode(ScanF3, 0), 0, {MakeKeyCode(0x20, 'D')});
  EXPECT_EQ(ActiveCount, 0);
  for (int row = 5; row <= 18; ++row) EXPECT_EQ(ScreenRowText(row).substr(3, 34), std::string(34, ' ')) << row;
}

TEST_F(PanelRedrawTest, IncludeHiddenFilesReadsAndRedrawsBothWindows) {
  Files("c/left", 4);
  Files("c/right", 2, "R");
  Files("c/left", 3, "H");
  Files("c/right", 5, "S");
  ASSERT_TRUE(DosInitHostWith("C=" + (root_ / "c").string()));
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(DosSetAttr("C:\\LEFT\\H0" + std::to_string(i) + ".DAT", 0x02), 0);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(DosSetAttr("C:\\RIGHT\\S0" + std::to_string(i) + ".DAT", 0x02), 0);
  Start();
  ExpectOnly(false, 4);
  ExpectOnly(true, 2);

  struct Step {
    bool IncludeHidden;
    int Left, Right;
  };
  for (const Step& step : {Step{true, 7, 7}, Step{false, 4, 2}}) {
    SCOPED_TRACE(step.IncludeHidden ? "on" : "off");
    bool changed = false;
    ASSERT_TRUE(DoCommandBarItem(BarIncludeHidden, changed));  // the bar stays open
    EXPECT_EQ(Settings.IncludeHidden, step.IncludeHidden ? 1 : 0);
    MainLoopTurn();  // the bar closed: the pending read, no key needed
    EXPECT_FALSE(RightWindowActive) << "the focus stays in the left window";
    EXPECT_EQ(LeftPanel.Count, step.Left);
    EXPECT_EQ(RightPanel.Count, step.Right);
    ExpectOnly(false, step.Left);
    ExpectOnly(true, step.Right);
  }
  // The right window still shows where its cursor was, as a window without the focus does.
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRowText(4)[42]), 0xDB);
}

// A Linux home's dot-folders are hidden folders: out of the list with Include Hidden Files off,
// listed as folders with it on, and Enter goes into one.
TEST_F(PanelRedrawTest, DotFoldersAreHiddenFoldersThatEnterOpens) {
  fs::create_directories(root_ / "c/left/.config/kestrel");
  fs::create_directories(root_ / "c/left/.cache");
  std::ofstream(root_ / "c/left/.config/settings.ini") << "x";
  Files("c/left", 2);
  Start();
  auto names = [] {
    std::vector<std::string> out;
    for (std::uint16_t i = 0; i < LeftPanel.Count; ++i) out.push_back(EntryFileName(LeftPanel.Files[i]));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"F01.DAT", "F02.DAT"}));
  ExpectOnly(false, 2);

  bool changed = false;
  DoCommandBarItem(BarIncludeHidden, changed);
  MainLoopTurn();
  std::vector<std::string> listed = names();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "CONFIG~1."), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "CACHE~1."), listed.end());
  // Shown as a folder, not as a file of 0 bytes.
  int shownAt = 0;
  for (int row = 4; row <= 18; ++row)
    if (ScreenRowText(row).substr(3, 34).find("CONFIG~1") != std::string::npos) shownAt = row;
  ASSERT_NE(shownAt, 0);
  EXPECT_NE(ScreenRowText(shownAt).substr(3, 34).find("<DIR>"), std::string::npos) << ScreenRowText(shownAt);

  // Enter on it: the window moves in.
  Turn(MakeKeyCode(ScanHome, 0));
  while (EntryFileName(ActiveList[CursorIndex - 1]) != "CONFIG~1.") {
    ASSERT_LT(CursorIndex, ActiveCount);
    Turn(MakeKeyCode(ScanDown, 0));
  }
  Turn(MakeKeyCode(ScanEnter, 13));
  EXPECT_EQ(Settings.LeftPathSpec.View(), "C:\\LEFT\\CONFIG~1\\*.*");
  EXPECT_EQ(names(), std::vector<std::string>{"SETTINGS.INI"});
  EXPECT_NE(ScreenRowText(3).find("C:\\LEFT\\CONFIG~1\\*.*"), std::string::npos) << ScreenRowText(3);
  ExpectOnly(false, 1);
}

// A folder with more files than the limit: the window says once, on its bottom frame, that
// its list was cut and where; the frame is whole again once the files fit.
// The page label on the bottom frame after any page: a shorter number leaves no blank behind.
TEST_F(PanelRedrawTest, ThePageLabelLeavesTheFrameWhole) {
  Files("c/left", 160);  // 11 pages
  Start();
  auto frame = [] { return ScreenRowText(19).substr(15, 12); };
  const std::string line(2, static_cast<char>(0xCD));
  struct Step {
    std::uint16_t Key;
    const char* Label;
  } steps[] = {
      {ScanEnd, " Page 11 "}, {ScanHome, " Page 1 "},  {ScanEnd, " Page 11 "}, {ScanPgUp, " Page 10 "},
      {ScanPgUp, " Page 9 "}, {ScanPgDn, " Page 10 "}, {ScanHome, " Page 1 "},
  };
  for (const Step& s : steps) {
    Turn(MakeKeyCode(static_cast<std::uint8_t>(s.Key), 0));
    EXPECT_EQ(frame().substr(0, std::string(s.Label).size() + 2), s.Label + line) << s.Label << ": " << frame();
  }
}

TEST_F(PanelRedrawTest, AListCutAtTheFileLimitSaysSoOnTheFrame) {
  fileLimit_ = 10;
  Files("c/left", 12);
  Files("c/right", 10, "R");  // exactly the limit: nothing was cut
  Start();
  auto frame = [](bool right) { return ScreenRowText(19).substr(right ? 41 : 1, 37); };
  EXPECT_EQ(LeftPanel.Count, 10);
  EXPECT_TRUE(LeftPanel.Cut);
  EXPECT_FALSE(RightPanel.Cut);
  EXPECT_NE(frame(false).find(" Cut at 10 "), std::string::npos) << frame(false);
  EXPECT_NE(frame(false).find(" File limit "), std::string::npos) << "the setting to raise: " << frame(false);
  EXPECT_EQ(frame(false).find("Cut at", frame(false).find("Cut at") + 1), std::string::npos) << "once";
  EXPECT_EQ(frame(true).find("Cut"), std::string::npos) << frame(true);
  EXPECT_EQ(static_cast<std::uint8_t>(frame(false).back()), 0xBE) << "the corner stays";
  EXPECT_EQ(static_cast<std::uint8_t>(frame(false)[35]), 0xCD);

  // The window that is not active keeps it; the other window's frame stays whole.
  Turn(MakeKeyCode(ScanTab, 9));
  EXPECT_TRUE(RightWindowActive);
  EXPECT_NE(frame(false).find(" Cut at 10 "), std::string::npos) << frame(false);
  Turn(MakeKeyCode(ScanTab, 9));

  // Two files fewer: all are listed, and the note goes.
  fs::remove(root_ / "c/left/F11.DAT");
  fs::remove(root_ / "c/left/F12.DAT");
  Turn(MakeKeyCode(ScanX, 0x18), ShiftCtrl);
  EXPECT_FALSE(LeftPanel.Cut);
  EXPECT_EQ(frame(false).find("Cut"), std::string::npos) << frame(false);
  EXPECT_EQ(static_cast<std::uint8_t>(frame(false)[30]), 0xCD);
}

}  // namespace
