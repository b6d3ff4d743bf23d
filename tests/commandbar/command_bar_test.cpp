// The command bar driven by scripted keys through the real main loop, on a headless screen
// over temporary folders presented as drive C:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/param_name.h"
#include "../common/read_all.h"
#include "../common/key_script.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "core/sort.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "commandbar/command_bar.h"
#include "status_panel/status_panel.h"
#include "ui/menus.h"

namespace fs = std::filesystem;

namespace {

// What runs when the scripted keys run out (the bar is still waiting): checks of the screen
// as it stands, and the next keys.
std::deque<std::function<void()>>& WhenIdle = kstr_test::Stages();

// Where the boxes draw: the bar's items on row 22 from column 2 + position; the pull-downs'
// items one row below their top and one column inside.
constexpr int BarRow = 22;
// The top constants are title rows, so item n of a pull-down stands on row top + n. "Drive list",
// the fifth line of the Options box, is read at OptionsTop + 5, row 11. The column is the first
// cell of the item text: with 34 cells of text from column 23 the items end at column 56, and the
// right frame is at 57.
constexpr int OptionsColumn = 23, OptionsTop = 6;
constexpr int SortColumn = 35, SortTop = 9;
constexpr int ConfigColumn = 28, ConfigTop = 6;

// Rows and columns count from 1, as on the screen, while substr counts from 0, hence the column -
// 1. Cells(BarRow, 3, 9) takes offsets 2 to 10, the nine cells of " Archive ".
std::string Cells(int row, int column, int count) {
  return ScreenRowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}
// The title is on the bar's top frame, one row above BarRow, so this holds as long as that row is
// not painted over, whichever item is current.
bool BarOpen() { return ScreenRowText(21).find(" Kestrelon Commands ") != std::string::npos; }
bool RowHas(int row, const std::string& text) { return ScreenRowText(row).find(text) != std::string::npos; }
// Looks row by row, so it finds text that lies within one row and not text that wraps onto the
// next.
bool ScreenHas(const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (RowHas(row, text)) return true;
  return false;
}

// The items owned by other commands run them: each shows its own dialog or menu first.
constexpr const char* NameDialogTitle = " Name Archive File ";
constexpr const char* UnzipMenuTitle = " PKUNZIP Options ";
constexpr const char* SearchDialogTitle = " File Search ";
const std::uint16_t EscKey = MakeKeyCode(ScanEsc, 27);
// A step that finds the title on the screen (on the given row, or anywhere for 0), then leaves
// with Esc or, when keys are given, types them.
std::function<void()> Shows(const char* title, std::string keys, int row) {
  // The step runs long after Shows has returned, from inside the main loop, so it captures by
  // value. The title is copied as a pointer, which is why callers pass string constants and not
  // the c_str() of a temporary.
  return [title, keys, row] {
    EXPECT_TRUE(row ? RowHas(row, title) : ScreenHas(title)) << title;
    if (keys.empty())
      QueueKey(EscKey);
    else
      QueueKeys(keys);
  };
}

// Fixture for the whole file. SetUp builds the folders and the environment but does not start the
// program, so that a test can first add the files the windows are to list. Start then reads them,
// and Bar drives one opening of the bar. Steps placed in WhenIdle run inside MainLoopTurn, while
// the bar or a dialog is still waiting for a key.
class CommandBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-cbar");
    fs::create_directory(root_ / "left");
    fs::create_directory(root_ / "right");
    std::ofstream(root_ / "KSTR.EXE") << "program";
    record_ = root_ / "record.txt";
    // Record() reads this same path back, so the variable has to be set before a test makes the
    // program run a command.
    setenv("KSTR_RECORD", record_.c_str(), 1);
    setenv("COMSPEC", RECORDING_COMSPEC, 1);
    // The queue outlives a single test. A step left behind by a failed test would otherwise run in
    // the next one, with references to locals that are gone.
    WhenIdle.clear();
  }
  void TearDown() override {
    // Start installs the hook for the whole process. It is taken out here so that it cannot call
    // steps once the test's objects are destroyed.
    SetExhaustedKeysHook(nullptr);
    WhenIdle.clear();
    unsetenv("KSTR_RECORD");
    kstr_test::RemoveScratchFolder(root_);
  }

  // Adds a file to the left window's folder with the given size in bytes and an age in days, the
  // two values the size and date sorts compare. A file added after Start shows up only when the
  // program reads the folder again.
  void AddFile(const std::string& name, std::size_t size, int daysOld = 0) {
    fs::path path = root_ / "left" / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    // The stream above is a temporary and is closed by the end of its statement. Setting the time
    // has to come after that, because writing the contents would set it to now.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld));
  }

  // Starts the program on the folders as they stand. It replaces the whole Settings block, so a
  // test that needs other values must set them after this call. The flags fixed here are the
  // starting states the toggle and sort tables count on: all off but SortAscending, with the list
  // sorted by name.
  void Start(bool colour = true) {
    std::string comspecFolder = fs::path(RECORDING_COMSPEC).parent_path().string();
    Settings = kstr_test::HeadlessSettings();
    Settings.IncludeHidden = 0;
    Settings.PauseAfterOps = 0;
    Settings.KeepDateOnConvert = 0;
    Settings.UsePassword = 0;
    Settings.KeepTags = 0;
    Settings.SnowCheck = 0;
    Settings.SortAscending = 1;
    Settings.SortType = SortByName;
    // The bar remembers its current items from one opening to the next, and the tests share a
    // process, so without this a test would begin on the item the previous one left current.
    ForgetCommandBar();
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + root_.string() + ";D=" + comspecFolder,
                                                    .KeysHook = kstr_test::RunNextStage,
                                                    .Colour = colour});
    MainLoopStart(0, count);
    MainLoopTurn();
  }

  // "/" and the keys, then one main-loop turn: the bar runs until it closes. steps run in
  // turn whenever the keys queued so far are used up.
  void Bar(std::string_view keys, std::vector<std::function<void()>> steps = {}) {
    // The steps have to be in the queue before MainLoopTurn, which does not return until the bar
    // has closed. A last step may queue no key at all: the wait then ends by itself and the bar
    // closes, as the final check expects.
    for (auto& step : steps) WhenIdle.push_back(std::move(step));
    QueueKeys("/");
    QueueKeys(keys);
    MainLoopTurn();
    // A step that did not run would take its checks with it and the test would pass without having
    // looked, so leftovers count as a failure.
    EXPECT_TRUE(WhenIdle.empty()) << "the bar closed before every step ran";
    EXPECT_FALSE(BarOpen());
  }

  std::vector<std::string> LeftNames() {
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < LeftPanel.Count; ++i) names.push_back(EntryFileName(LeftPanel.Files[i]));
    return names;
  }

  std::string Record() { return kstr_test::ReadAll(record_); }

  fs::path root_, record_;
};

TEST_F(CommandBarTest, BarShowsItsItemsAndTheHelpOfTheCurrentOne) {
  Start();
  // Set after Start, which would overwrite it. The value comes back below as the 500 on the File
  // Limit line.
  Settings.FileLimit = 500;
  Bar("", {[] {
             EXPECT_TRUE(BarOpen());
             EXPECT_EQ(Cells(BarRow, 3, 9), " Archive ");
             EXPECT_EQ(Cells(BarRow, 14, 11), " UnArchive ");
             EXPECT_EQ(Cells(BarRow, 36, 5), " DOS ");
             EXPECT_EQ(Cells(BarRow, 69, 8), " Config ");
             // The high digit of an attribute is the background and the low one the foreground, so
             // 0x4F is white on red. Column 3 is the first cell of " Archive "; column 15 is the
             // second cell of " UnArchive ", which begins at 14.
             EXPECT_EQ(ScreenAttrAt(3, BarRow), 0x4F);   // the current item
             EXPECT_EQ(ScreenAttrAt(15, BarRow), 0x1C);  // U, the hot letter of " UnArchive "
             EXPECT_TRUE(RowHas(24, "Compress tagged files in LEFT directory to archive in RIGHT directory."));
             QueueKey(MakeKeyCode(ScanRight, 0));
           },
           [] {
             EXPECT_TRUE(RowHas(24, "Decompress tagged archive files to the RIGHT directory."));
             QueueKeys("C");
           },
           [] {
             EXPECT_TRUE(RowHas(ConfigTop, " Configuration "));
             EXPECT_EQ(Cells(ConfigTop + 2, ConfigColumn, 25), " File Limit          500 ");
             EXPECT_EQ(Cells(ConfigTop + 10, ConfigColumn, 25), " Save to Disk            ");
             // With a pull-down open, the help of its current item is on row 2, not on row 24
             // where the bar shows the help of its own items.
             EXPECT_TRUE(RowHas(2, "Set file archive system for ARC, ARCA, PKPAK, PKZIP, or PAK."));
           }});
}

// One toggle and the two texts it must show. Flag is a pointer to member, which lets a single test
// body read any of the settings. First is the text after one flip from the state Start sets,
// Second the text after flipping back.
struct ToggleCase {
  const char* Keys;  // box letter, item letter
  int Row, Column, Width;
  std::uint8_t SettingsBlock::*Flag;
  const char* First;
  const char* Second;
};

// Start leaves the first six flags and the snow check differing from Order: the ON/OFF flags begin
// at 0 and so show ON first, while SortAscending begins at 1 and shows DOWN first. Row OptionsTop
// + 5 is skipped because the drive list there is a name, not a toggle.
const ToggleCase EachToggleShowsItsNewStateWithTheBarOpenCases[] = {
    {"OI", OptionsTop + 1, OptionsColumn, 34, &SettingsBlock::IncludeHidden, " Include Hidden Files           ON",
     " Include Hidden Files          OFF"},
    {"OM", OptionsTop + 2, OptionsColumn, 34, &SettingsBlock::KeepDateOnConvert, " Maintain time/date for conv.   ON",
     " Maintain time/date for conv.  OFF"},
    {"OK", OptionsTop + 3, OptionsColumn, 34, &SettingsBlock::KeepTags, " Keep file tags                 ON",
     " Keep file tags                OFF"},
    {"OP", OptionsTop + 4, OptionsColumn, 34, &SettingsBlock::PauseAfterOps, " Pause after archive ops        ON",
     " Pause after archive ops       OFF"},
    {"OU", OptionsTop + 6, OptionsColumn, 34, &SettingsBlock::UsePassword, " Use Password                   ON",
     " Use Password                  OFF"},
    // The shorter text leaves the box's last column blank.
    {"SO", SortTop + 7, SortColumn, 15, &SettingsBlock::SortAscending, " Order = DOWN  ", " Order = UP    "},
    {"CC", ConfigTop + 9, ConfigColumn, 25, &SettingsBlock::SnowCheck, " CGA snow check       ON ",
     " CGA snow check      OFF "},
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << (c.First); }

class EachToggleShowsItsNewStateWithTheBarOpenTest : public CommandBarTest,
                                                     public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(EachToggleShowsItsNewStateWithTheBarOpenTest, Case) {
  const auto& c = GetParam();
  Start();
  std::uint8_t before = Settings.*c.Flag;
  std::vector<std::string> shown;
  std::string item(1, c.Keys[1]);
  // The lambda is copied into both steps but shares the one vector by reference. That is sound
  // because the steps run inside Bar, while these locals still exist.
  auto look = [&, c] {
    EXPECT_TRUE(BarOpen());
    shown.push_back(Cells(c.Row, c.Column, c.Width));
  };
  Bar(c.Keys, {[&, look] {
                 look();
                 QueueKeys(item);
               },
               look});
  // Has to be an ASSERT: with fewer than two entries the indexing below would run past the end of
  // the vector.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], c.First);
  EXPECT_EQ(shown[1], c.Second);
  EXPECT_EQ(Settings.*c.Flag, before);  // flipped twice
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, EachToggleShowsItsNewStateWithTheBarOpenTest,
                         ::testing::ValuesIn(EachToggleShowsItsNewStateWithTheBarOpenCases), kstr_test::CaseName());

TEST_F(CommandBarTest, HiddenFilesToggleAsksForAReadAndSnowGoesToTheDriver) {
  AddFile("PLAIN.TXT", 5);
  // The leading dot makes the file hidden on the host, so the left window lists one file with the
  // option off and two with it on.
  AddFile(".secret", 5);
  Start();
  ASSERT_EQ(LeftPanel.Count, 1);
  // The literal is split because a hex escape takes as many hex digits as follow, and C is one:
  // "\x1bCC" would be read as a single, too large character. Esc closes the Options box, then C
  // opens Config and C flips the snow check, so the step sees the pending read while the bar is
  // still open.
  Bar("OI\x1b"
      "CC",
      {[] { EXPECT_TRUE(RereadPending); }});
  EXPECT_EQ(Settings.IncludeHidden, 1);
  EXPECT_TRUE(RetraceWait);
  // The next turn reads the window again before it waits for a key.
  MainLoopTurn();
  EXPECT_FALSE(RereadPending);
  EXPECT_EQ(LeftPanel.Count, 2);
}

TEST_F(CommandBarTest, ConfigFirstLineWithoutAnArchiveSystem) {
  Start();
  // The menu sets 0 to 4, so 5 stands for no system chosen, which the box shows as "UnSET".
  Settings.ArchiveSystem = 5;
  Bar("C", {[] { EXPECT_EQ(Cells(ConfigTop + 1, ConfigColumn, 25), " Archive System    UnSET "); }});
}

struct SystemCase {
  char Letter;
  std::uint8_t System;
  const char* Shown;
};

// The numbers do not follow the menu's order: its first line, A, stores 4. Shown is padded on the
// left to six characters, so that the 18 cells of label, the 6 of name and one blank make up the
// 25 cells of the Config line.
const SystemCase ArchiveSystemMenuSetsTheChosenSystemCases[] = {
    {'B', 3, "ARCA/E"}, {'A', 4, "   ARC"}, {'P', 0, " PKPAK"}, {'Z', 1, " PKZIP"}, {'K', 2, "   PAK"},
};

void PrintTo(const SystemCase& c, std::ostream* os) { *os << (c.Letter); }

class ArchiveSystemMenuSetsTheChosenSystemTest : public CommandBarTest,
                                                 public ::testing::WithParamInterface<SystemCase> {};

TEST_P(ArchiveSystemMenuSetsTheChosenSystemTest, Case) {
  const auto& c = GetParam();
  Start();
  // Starts from a value that none of the cases expects, so a menu that stores nothing fails all
  // five.
  Settings.ArchiveSystem = 5;
  std::string letter(1, c.Letter);
  Bar("CA", {[letter] {
               EXPECT_TRUE(RowHas(9, " Default ARChive System "));
               EXPECT_EQ(Cells(10, 27, 16), "A - ARC from SEA");
               QueueKeys(letter);
             },
             [c] {
               // Back in the open Config box, which shows the choice at once.
               EXPECT_FALSE(RowHas(9, " Default ARChive System "));
               EXPECT_EQ(Cells(ConfigTop + 1, ConfigColumn, 25), std::string(" Archive System   ") + c.Shown + " ");
             }});
  EXPECT_EQ(Settings.ArchiveSystem, c.System);
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, ArchiveSystemMenuSetsTheChosenSystemTest,
                         ::testing::ValuesIn(ArchiveSystemMenuSetsTheChosenSystemCases), kstr_test::CaseName());

// The four steps follow one wait each: the system menu gets Backspace, the help page gets a key,
// the menu shown again gets Esc, and the last step sees the Config box without the menu. The x
// that closes the help must not be taken as a menu choice.
TEST_F(CommandBarTest, ArchiveSystemMenuEscChangesNothingAndBackspaceShowsTheKeys) {
  Start();
  Settings.ArchiveSystem = 2;
  Bar("CA", {[] { QueueKey(MakeKeyCode(ScanBackspace, 8)); },
             [] {
               EXPECT_TRUE(RowHas(2, " Command Keys "));
               EXPECT_EQ(Cells(4, 5, 33), "F1  Compress (ARChive)           ");
               EXPECT_EQ(Cells(4, 38, 34), "Ctrl-A   Auto update/refresh check");
               EXPECT_EQ(Cells(22, 38, 23), "F12      Same as Ctrl-X");
               QueueKeys("x");  // closes the help; the system menu runs again
             },
             [] {
               EXPECT_FALSE(RowHas(2, " Command Keys "));
               EXPECT_TRUE(RowHas(9, " Default ARChive System "));
               QueueKey(MakeKeyCode(ScanEsc, 27));
             },
             [] { EXPECT_FALSE(RowHas(9, " Default ARChive System ")); }});
  EXPECT_EQ(Settings.ArchiveSystem, 2);
}

// One value typed into a limit dialog. Ems decides which setting the same item edits: F is
// FileLimit without expanded memory and FileLimitEms with it, and D chooses between its two fields
// in the same way.
struct LimitCase {
  const char* Keys;  // Config item, typed value, Enter
  std::uint8_t Ems;
  Word16 SettingsBlock::*Field;
  std::uint16_t Expected;
};

// The pairs stand on both sides of each upper bound: 32767 is stored and 32768 refused, 150 is
// stored and 151 refused. For a refused value, Expected is simply what the test had put in the
// field, 500 or 100.
const LimitCase LimitDialogKeepsToItsRangesCases[] = {
    {"F0\r", 0, &SettingsBlock::FileLimit, 500},  // refused, then left with Esc
    {"F32768\r", 0, &SettingsBlock::FileLimit, 500},   {"F32767\r", 0, &SettingsBlock::FileLimit, 32767},
    {"F800\r", 0, &SettingsBlock::FileLimit, 800},     {"F1\r", 0, &SettingsBlock::FileLimit, 1},
    {"D151\r", 0, &SettingsBlock::DirLimit, 100},      {"D150\r", 0, &SettingsBlock::DirLimit, 150},
    {"R32768\r", 0, &SettingsBlock::MemberLimit, 100}, {"R32767\r", 0, &SettingsBlock::MemberLimit, 32767},
    {"R5000\r", 0, &SettingsBlock::MemberLimit, 5000}, {"F700\r", 1, &SettingsBlock::FileLimitEms, 700},
    {"D20\r", 1, &SettingsBlock::DirLimitEms, 20},
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << (c.Keys); }

class LimitDialogKeepsToItsRangesTest : public CommandBarTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitDialogKeepsToItsRangesTest, Case) {
  const auto& c = GetParam();
  Start();
  // None of the accepted values in the table equals the starting value of its field, so those
  // cases pass only if the dialog really writes it.
  Settings.FileLimit = 500;
  Settings.DirLimit = 100;
  Settings.MemberLimit = 100;
  Settings.FileLimitEms = 300;
  Settings.DirLimitEms = 50;
  Settings.EmsInUse = c.Ems;
  // The copy is taken after the setup above, so any difference found later was made by the bar.
  SettingsBlock before = Settings;
  Bar(std::string("C") + c.Keys);
  EXPECT_EQ(Settings.*c.Field, c.Expected);
  // Only the field the item names may change.
  for (Word16 SettingsBlock::*other : {&SettingsBlock::FileLimit, &SettingsBlock::DirLimit, &SettingsBlock::MemberLimit,
                                       &SettingsBlock::FileLimitEms, &SettingsBlock::DirLimitEms}) {
    if (other != c.Field) {
      EXPECT_EQ(Settings.*other, before.*other);
    }
  }
  // The limits in force wait for the next start.
  EXPECT_EQ(Settings.FileLimitInUse, before.FileLimitInUse);
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, LimitDialogKeepsToItsRangesTest,
                         ::testing::ValuesIn(LimitDialogKeepsToItsRangesCases), kstr_test::CaseName());

// With expanded memory the lists share its 64 KB frame: the directory limit goes as far as the
// frame holds beside the file limit, so every shipped default can be entered again, and one
// the frame cannot hold is refused rather than lost at the next start. File lists the frame
// cannot hold go elsewhere, so the file limit is not bound by it.
struct FrameCase {
  const char* Keys;
  std::uint16_t Files, Dirs;  // FileLimitEms, DirLimitEms before
  Word16 SettingsBlock::*Field;
  std::uint16_t Expected;
};
// With 500 files, 334 directories is accepted and 335 refused, which leaves the 100 set before.
// The file limit is not tied to the frame, so 5000 is stored as typed.
const FrameCase LimitsWithExpandedMemoryFollowTheFrameCases[] = {
    {"D250\r", 500, 100, &SettingsBlock::DirLimitEms, 250},  // the shipped default
    {"D334\r", 500, 100, &SettingsBlock::DirLimitEms, 334},  // the most beside 500 files
    {"D335\r", 500, 100, &SettingsBlock::DirLimitEms, 100},    {"F750\r", 500, 250, &SettingsBlock::FileLimitEms, 750},
    {"F5000\r", 500, 250, &SettingsBlock::FileLimitEms, 5000},  // past the frame: on the heap
    {"F800\r", 500, 100, &SettingsBlock::FileLimitEms, 800},
};

// Names the limit that is not being typed, since that is what the bound depends on: "D250" prints
// beside 500 files, "F750" beside 250 directories.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.Keys << " beside " << (c.Field == &SettingsBlock::FileLimitEms ? c.Dirs : c.Files);
}

class LimitsWithExpandedMemoryFollowTheFrameTest : public CommandBarTest,
                                                   public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LimitsWithExpandedMemoryFollowTheFrameTest, Case) {
  const auto& c = GetParam();
  Start();
  Settings.EmsInUse = 1;
  Settings.FileLimitEms = c.Files;
  Settings.DirLimitEms = c.Dirs;
  Bar(std::string("C") + c.Keys);
  EXPECT_EQ(Settings.*c.Field, c.Expected);
  // Checked for the directory limit alone, as a file limit such as 5000 may rightly go past the
  // frame. In the refused case it checks that the old pair, 500 and 100, still fits.
  if (c.Field == &SettingsBlock::DirLimitEms) {
    EXPECT_TRUE(ListsFitFrame(Settings.FileLimitEms, Settings.DirLimitEms));
  }
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, LimitsWithExpandedMemoryFollowTheFrameTest,
                         ::testing::ValuesIn(LimitsWithExpandedMemoryFollowTheFrameCases), kstr_test::CaseName());

TEST_F(CommandBarTest, LimitDialogShowsItsPromptAndTheValueInUse) {
  Start();
  Settings.EmsInUse = 1;
  Settings.FileLimitEms = 321;
  // With EmsInUse set, both the Config line and the dialog must show FileLimitEms. The third step
  // finds the dialog gone after Esc, and the value must still be 321.
  Bar("C", {[] {
              EXPECT_EQ(Cells(ConfigTop + 2, ConfigColumn, 25), " File Limit          321 ");
              QueueKeys("F");
            },
            [] {
              EXPECT_TRUE(RowHas(8, " Set Limit "));
              EXPECT_EQ(Cells(11, 21, 24), "Enter maximum files: 321");
              QueueKey(MakeKeyCode(ScanEsc, 27));
            },
            [] { EXPECT_FALSE(RowHas(8, " Set Limit ")); }});
  EXPECT_EQ(Settings.FileLimitEms, 321);
}

// The dialog names the range it takes, the one the frame allows with expanded memory.
struct RangeCase {
  const char* Key;
  std::uint8_t Ems;
  std::uint16_t Files, Dirs;  // FileLimitEms, DirLimitEms
  const char* Range;
};
// The D cases show the bound moving: 150 without expanded memory, 334 beside 500 files in the
// frame, and 150 again beside 5000 files. F and R keep 32,767.
const RangeCase LimitDialogNamesItsRangeCases[] = {
    {"F", 0, 300, 50, "A number from 1 to 32,767."},
    {"D", 0, 300, 50, "A number from 1 to 150."},
    {"R", 0, 300, 50, "A number from 1 to 32,767."},
    {"F", 1, 500, 250, "A number from 1 to 32,767."},
    {"D", 1, 500, 100, "A number from 1 to 334."},
    {"D", 1, 5000, 100, "A number from 1 to 150."},  // file lists past the frame: the frame is not the bound
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.Key << (c.Ems ? " ems" : ""); }

class LimitDialogNamesItsRangeTest : public CommandBarTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(LimitDialogNamesItsRangeTest, Case) {
  const RangeCase& c = GetParam();
  Start();
  Settings.EmsInUse = c.Ems;
  Settings.FileLimitEms = c.Files;
  Settings.DirLimitEms = c.Dirs;
  const std::uint16_t before = Settings.FileLimit;
  // 99999 is above the bound of every item and too large for a 16-bit field as well, so the dialog
  // must refuse it and stay open for the step to read its range.
  Bar(std::string("C") + c.Key + "99999\r", {[&] {
                                               EXPECT_TRUE(RowHas(8, " Set Limit "));
                                               EXPECT_EQ(Cells(13, 21, std::strlen(c.Range)), c.Range);
                                               // 99999 was refused: the dialog is still open (the longer prompts have room for the
                                               // message, which takes a key of its own).
                                               if (c.Key != std::string("F")) QueueKey(MakeKeyCode(ScanEsc, 27));
                                               // Closes the dialog itself. Where the refusal
                                               // message is showing, the Esc queued before this one
                                               // has gone to the message.
                                               QueueKey(MakeKeyCode(ScanEsc, 27));
                                             },
                                             [] { EXPECT_FALSE(RowHas(8, " Set Limit ")); }});
  EXPECT_EQ(Settings.FileLimit, before);
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, LimitDialogNamesItsRangeTest,
                         ::testing::ValuesIn(LimitDialogNamesItsRangeCases), kstr_test::CaseName());

TEST_F(CommandBarTest, ChangedLimitReadsBothWindowsWithTheLeftActive) {
  AddFile("ALPHA.ZIP", 30);
  Start();
  QueueKey(MakeKeyCode(ScanTab, 9));
  MainLoopTurn();
  ASSERT_TRUE(RightWindowActive);
  ASSERT_EQ(RightPanel.Count, 0);
  // Written after the right window was read as empty, so a count of 1 at the end can come only
  // from reading that folder again.
  std::ofstream(root_ / "right" / "NEW.TXT") << "x";
  Bar("CF"
      "400\r");
  EXPECT_EQ(Settings.FileLimit, 400);
  EXPECT_FALSE(RightWindowActive);
  EXPECT_EQ(RightPanel.Count, 1);
  EXPECT_EQ(LeftPanel.Count, 1);
}

// One name typed into a dialog and what must be stored. Label is the Config line expected
// afterwards, or null where the line is not compared.
struct NameCase {
  const char* Keys;  // Config or Options item, the text typed, Enter or Esc
  const char* Expected;
  int Row, Column;
  const char* Label;
};

// Typed letters are stored in upper case, so "vi" becomes "VI". After Esc the typed text is
// dropped and both the setting and the line keep "QEDIT".
const NameCase NameItemsStoreWhatTheNameDialogReturnsCases[] = {
    {"CEvi\r", "VI", ConfigTop + 7, ConfigColumn, " Editor name          VI "},
    {"CEvi\x1b", "QEDIT", ConfigTop + 7, ConfigColumn, " Editor name       QEDIT "},
    {"CXnewkstr\r", "NEWKSTR", ConfigTop + 8, ConfigColumn, " eXec file name  NEWKSTR "},  // ".EXE" is added
    {"ODcd\r", "CD", OptionsTop + 5, OptionsColumn, nullptr},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << (c.Keys); }

class NameItemsStoreWhatTheNameDialogReturnsTest : public CommandBarTest,
                                                   public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameItemsStoreWhatTheNameDialogReturnsTest, Case) {
  const auto& c = GetParam();
  Start();
  Settings.EditorName = "QEDIT";
  Settings.ProgramName = "KSTR.EXE";
  Settings.DriveList = "C";
  std::string label;
  // The keys include the Enter or Esc that ends the dialog, so the step runs with the box open
  // again and reads the line as redrawn.
  Bar(c.Keys, {[&] { label = Cells(c.Row, c.Column, 25); }});
  // The second key is the item's letter and tells which of the three settings to read: E the
  // editor, X the program, otherwise the drive list.
  std::string stored = c.Keys[1] == 'E'   ? Settings.EditorName.Str()
                       : c.Keys[1] == 'X' ? Settings.ProgramName.Str()
                                          : Settings.DriveList.Str();
  EXPECT_EQ(stored, c.Expected);
  if (c.Label) {
    EXPECT_EQ(label, c.Label);
  }
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, NameItemsStoreWhatTheNameDialogReturnsTest,
                         ::testing::ValuesIn(NameItemsStoreWhatTheNameDialogReturnsCases), kstr_test::CaseName());

TEST_F(CommandBarTest, ADriveListOfTwentySixLettersStaysInsideItsBox) {
  AddFile("A.TXT", 1);
  Start();
  Settings.DriveList = "C";
  std::vector<std::string> before;
  // Rows 3 to 19 are stored from index 0, so row r is before[r - 3].
  for (int row = 3; row <= 19; ++row) before.push_back(ScreenRowText(row));
  std::string label, right;
  Bar("ODABCDEFGHIJKLMNOPQRSTUVWXYZ\r", {[&] {
        label = Cells(OptionsTop + 5, OptionsColumn, 34);
        // Starts at column 57, the box's right frame, and runs to the end of the row. right[0] is
        // therefore the frame and right.substr(1) the window beside it, from column 58.
        right = ScreenRowText(OptionsTop + 5).substr(static_cast<std::size_t>(OptionsColumn + 34 - 1));
      }});
  EXPECT_EQ(Settings.DriveList.View(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // The 34 cells are 12 of label, the 21 letters A to U and the mark 0xAF in the last cell, which
  // stands for the five letters that do not fit. The setting itself keeps all 26.
  EXPECT_EQ(label, " Drive list ABCDEFGHIJKLMNOPQRSTU\xAF");
  // The frame and the window to its right are as they were.
  EXPECT_EQ(static_cast<std::uint8_t>(right[0]), 0xB3) << right;
  EXPECT_EQ(right.substr(1), before[OptionsTop + 5 - 3].substr(static_cast<std::size_t>(OptionsColumn + 34))) << right;
  // Closed, the menu leaves the windows as they were.
  for (int row = 3; row <= 19; ++row) EXPECT_EQ(ScreenRowText(row), before[static_cast<std::size_t>(row - 3)]) << row;
}

// The steps are queued by hand because the Right keys have to come after the "/", and Bar takes
// its keys as text. Two Rights lead from " Archive " past " UnArchive " to " Options ".
TEST_F(CommandBarTest, CtrlZChoosesLikeEnterButNeverOpensABox) {
  Start();
  const std::uint16_t ctrlZ = MakeKeyCode(ScanZ, 26);
  WhenIdle.push_back([=] {
    // " Options " is current; Ctrl-Z leaves its box closed and the bar running.
    QueueKey(ctrlZ, ShiftCtrl);
  });
  WhenIdle.push_back([=] {
    EXPECT_TRUE(BarOpen());
    EXPECT_FALSE(RowHas(OptionsTop, " Option Settings "));
    QueueKey(MakeKeyCode(ScanEnter, 13));
  });
  WhenIdle.push_back([=] {
    EXPECT_TRUE(RowHas(OptionsTop, " Option Settings "));
    QueueKey(ctrlZ, ShiftCtrl);  // on "Include Hidden Files": chosen as by Enter
  });
  WhenIdle.push_back([] { EXPECT_EQ(Cells(OptionsTop + 1, OptionsColumn, 34), " Include Hidden Files           ON"); });
  QueueKeys("/");
  QueueKey(MakeKeyCode(ScanRight, 0));
  QueueKey(MakeKeyCode(ScanRight, 0));
  MainLoopTurn();
  EXPECT_TRUE(WhenIdle.empty());
  EXPECT_EQ(Settings.IncludeHidden, 1);
}

struct ClosingCase {
  std::uint16_t Key;
  int CurrentColumn;  // of the bar item current when the bar opens again
};

// Both cases move from " Archive " to " Options " before closing. After Space the bar opens again
// at column 3, after Esc at column 26, where it was left.
const ClosingCase SpaceResetsTheCurrentItemsEscKeepsThemCases[] = {
    {MakeKeyCode(ScanSpace, ' '), 3},  // " Archive "
    {MakeKeyCode(ScanEsc, 27), 26},    // " Options "
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << (c.CurrentColumn); }

class SpaceResetsTheCurrentItemsEscKeepsThemTest : public CommandBarTest,
                                                   public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(SpaceResetsTheCurrentItemsEscKeepsThemTest, Case) {
  const auto& c = GetParam();
  Start();
  QueueKeys("/");
  QueueKey(MakeKeyCode(ScanRight, 0));
  QueueKey(MakeKeyCode(ScanRight, 0));
  QueueKey(c.Key);
  MainLoopTurn();
  EXPECT_FALSE(BarOpen());
  Bar("", {[c] {
        EXPECT_EQ(ScreenAttrAt(c.CurrentColumn, BarRow), 0x4F);
        // The other of the two items must not be highlighted, which rules out a bar that paints
        // both as current.
        int other = c.CurrentColumn == 3 ? 26 : 3;
        EXPECT_NE(ScreenAttrAt(other, BarRow), 0x4F);
      }});
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, SpaceResetsTheCurrentItemsEscKeepsThemTest,
                         ::testing::ValuesIn(SpaceResetsTheCurrentItemsEscKeepsThemCases), kstr_test::CaseName());

TEST_F(CommandBarTest, BackspaceAndTabRunTheBarAgain) {
  Start();
  Bar("O", {[] { QueueKey(MakeKeyCode(ScanBackspace, 8)); },
            [] {
              EXPECT_TRUE(RowHas(2, " Command Keys "));
              QueueKey(MakeKeyCode(ScanF1, 0));  // an extended key leaves nothing behind
            },
            [] {
              EXPECT_FALSE(RowHas(2, " Command Keys "));
              EXPECT_TRUE(RowHas(OptionsTop, " Option Settings "));
              QueueKey(MakeKeyCode(ScanTab, 9));
            },
            [] {
              EXPECT_TRUE(BarOpen());
              QueueKeys("I");
            },
            [] { EXPECT_EQ(Cells(OptionsTop + 1, OptionsColumn, 34), " Include Hidden Files           ON"); }});
}

struct SortCase {
  const char* Keys;
  std::uint8_t Type;
  std::vector<std::string> Order;
};

// The files are ALPHA.ZIP (30 bytes, 30 days old), BETA.ARC (10, 10) and GAMMA.DOC (20, 20). By
// size that gives 10, 20, 30; by date the oldest comes first, so ALPHA leads. In "SOS" the O turns
// the order down before S sorts, giving 30, 20, 10. Each expected order differs from the order by
// name that Start leaves.
const SortCase SortChoicesSortTheActiveListAndCloseTheBarCases[] = {
    {"SS", SortBySize, {"BETA.ARC", "GAMMA.DOC", "ALPHA.ZIP"}},
    {"SD", SortByDate, {"ALPHA.ZIP", "GAMMA.DOC", "BETA.ARC"}},
    {"SE", SortByExtension, {"BETA.ARC", "GAMMA.DOC", "ALPHA.ZIP"}},
    {"SN", SortNested, {"BETA.ARC", "GAMMA.DOC", "ALPHA.ZIP"}},
    {"SOS", SortBySize, {"ALPHA.ZIP", "GAMMA.DOC", "BETA.ARC"}},  // Order first: descending
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << (c.Keys); }

class SortChoicesSortTheActiveListAndCloseTheBarTest : public CommandBarTest,
                                                       public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortChoicesSortTheActiveListAndCloseTheBarTest, Case) {
  const auto& c = GetParam();
  AddFile("ALPHA.ZIP", 30, 30);
  AddFile("BETA.ARC", 10, 10);
  AddFile("GAMMA.DOC", 20, 20);
  Start();
  ASSERT_EQ(LeftNames(), (std::vector<std::string>{"ALPHA.ZIP", "BETA.ARC", "GAMMA.DOC"}));
  QueueKeys("/");
  QueueKeys(c.Keys);
  MainLoopTurn();
  EXPECT_FALSE(BarOpen());
  EXPECT_EQ(Settings.SortType, c.Type);
  EXPECT_EQ(LeftNames(), c.Order);
  // Looks for the name up to the dot on row 4, the first line of the list: BETA for BETA.ARC.
  EXPECT_TRUE(RowHas(4, c.Order[0].substr(0, c.Order[0].find('.'))));  // redrawn
  // The bar opens on its first items again.
  Bar("", {[] { EXPECT_EQ(ScreenAttrAt(3, BarRow), 0x4F); }});
}

INSTANTIATE_TEST_SUITE_P(CommandBarTest, SortChoicesSortTheActiveListAndCloseTheBarTest,
                         ::testing::ValuesIn(SortChoicesSortTheActiveListAndCloseTheBarCases), kstr_test::CaseName());

// After sorting by size, O flips the direction but the list must still be in ascending size while
// the bar is open. Sorting by name then gives A to Z although SortAscending is 0.
TEST_F(CommandBarTest, OrderTogglesWithoutSortingAndByNameSortsBack) {
  AddFile("ALPHA.ZIP", 30);
  AddFile("BETA.ARC", 10);
  AddFile("GAMMA.DOC", 20);
  Start();
  Bar("SS");
  Bar("SO", {[this] { EXPECT_EQ(LeftNames(), (std::vector<std::string>{"BETA.ARC", "GAMMA.DOC", "ALPHA.ZIP"})); }});
  EXPECT_EQ(Settings.SortAscending, 0);
  // By name is always A to Z.
  Bar("SB");
  EXPECT_EQ(LeftNames(), (std::vector<std::string>{"ALPHA.ZIP", "BETA.ARC", "GAMMA.DOC"}));
}

TEST_F(CommandBarTest, TagsStayWithTheirFilesThroughASort) {
  AddFile("ALPHA.ZIP", 30);
  AddFile("BETA.ARC", 10);
  AddFile("GAMMA.DOC", 20);
  Start();
  QueueKeys(" ");  // tags ALPHA.ZIP, entry 1
  MainLoopTurn();
  ASSERT_EQ(TaggedFileCount, 1);
  Bar("SS");
  ASSERT_EQ(LeftNames(), (std::vector<std::string>{"BETA.ARC", "GAMMA.DOC", "ALPHA.ZIP"}));
  // Tag flags are kept by position in the list, so the sort has to move them along with the
  // entries: ALPHA.ZIP goes from index 0 to index 2 and its flag must go with it.
  EXPECT_EQ(TagFlags[0], 0);
  EXPECT_EQ(TagFlags[1], 0);
  EXPECT_EQ(TagFlags[2], 1);
  EXPECT_EQ(TaggedFileCount, 1);
}

TEST_F(CommandBarTest, UnsortedReadsTheDirectoryAgain) {
  AddFile("ALPHA.ZIP", 30);
  Start();
  ASSERT_EQ(LeftPanel.Count, 1);
  // Added behind the program's back. Merely leaving the old list unsorted would keep the count at
  // 1; 2 means the folder was read.
  AddFile("LATER.TXT", 1);
  Bar("SU");
  EXPECT_EQ(Settings.SortType, SortUnsorted);
  EXPECT_EQ(LeftPanel.Count, 2);
}

TEST_F(CommandBarTest, DosShellRunsTheCommandProcessorAndPutsEverythingBack) {
  AddFile("ALPHA.ZIP", 30);
  Start();
  std::vector<ScreenCell> before;
  std::string directory = DosCurDirOf(0);
  Bar("", {[&] {
             // Taken with the bar already open, since that is the state the shell must give back.
             // Clearing the capture next leaves only what the shell command prints for the
             // comparison at the end.
             before.assign(VideoRam, VideoRam + ScreenCols * ScreenRows);
             ClearHeadlessConsoleCapture();
             QueueKeys("D");
           },
           [&] {
             // Back in the open bar with " DOS " current; the windows and the panel as they were.
             EXPECT_TRUE(BarOpen());
             EXPECT_EQ(ScreenAttrAt(36, BarRow), 0x4F);
             // Compares the first 20 rows, character and attribute. From row 21 down the bar is on
             // the screen, and there the current item has changed from " Archive " to " DOS ".
             int differing = 0;
             for (int i = 0; i < 20 * ScreenCols; ++i)
               differing += VideoRam[i].Char != before[i].Char || VideoRam[i].Attr != before[i].Attr;
             EXPECT_EQ(differing, 0);
           }});
  EXPECT_EQ(Record(), "1|<none>\n");
  // The figure is worked out here, after the bar has closed, so the test also requires the free
  // memory to be the same now as when the message was printed.
  std::string expected =
      "Approximately " + std::to_string(FreeMemoryKB()) + "K RAM available. Use EXIT to return to Kestrelon.\r\n";
  EXPECT_EQ(HeadlessConsoleCapture(), expected);
  EXPECT_EQ(DosCurDirOf(0), directory);
}

TEST_F(CommandBarTest, AltXFromTheBarEndsTheProgram) {
  // In this style the child process runs the test again from its start, SetUp included, rather
  // than going on from a copy of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code 3 is reached only if MainLoopTurn returns. Code 0 therefore has to come from the
  // program ending itself on Alt-X.
  EXPECT_EXIT(
      {
        Start();
        QueueKeys("/");
        QueueKey(MakeKeyCode(ScanX, 0), ShiftAlt);
        MainLoopTurn();
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The monochrome sets replace the colour sets for the rest of the run, so this runs in a
// process of its own.
TEST_F(CommandBarTest, MonochromeScreenUsesTheMonochromeSets) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failed checks inside the child would not reach the parent, so the four attributes are gathered
  // first and turned into the exit code: 0 if all match, 1 if not.
  auto child = [this] {
    Start(false);
    std::uint8_t selected = 0, body = 0, hot = 0, pullDownBody = 0;
    Bar("O", {[&] {
          selected = ScreenAttrAt(OptionsColumn, OptionsTop + 1);
          hot = ScreenAttrAt(37, BarRow);  // D of " DOS "
          body = ScreenAttrAt(38, BarRow);
          // The second Options line, which is not current, three cells in and so past its first
          // letters. It must have the plain body attribute, unlike the selected line above it,
          // read as 0x70.
          pullDownBody = ScreenAttrAt(OptionsColumn + 3, OptionsTop + 2);
        }});
    std::exit(selected == 0x70 && body == 0x07 && hot == 0x0F && pullDownBody == 0x07 ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// The first Bar call chains the commands: A shows the name dialog and Esc leaves it, the bar is
// found on row 21 and gets U, the PKUNZIP menu opens because the cursor is on ALPHA.ZIP, and after
// Esc the bar gets F for the search dialog.
TEST_F(CommandBarTest, ArchiveUnArchiveAndFindRunTheirCommands) {
  AddFile("ALPHA.ZIP", 30);
  AddFile("BETA.TXT", 30);
  // Gives the right window an entry, so that an empty list cannot be the reason why nothing runs
  // there.
  std::ofstream(root_ / "right" / "R.TXT") << "right";
  Start();
  // Archive and UnArchive keep the bar open; Find closes it.
  Bar("A", {Shows(NameDialogTitle, "", 0), Shows(" Kestrelon Commands ", "U", 21), Shows(UnzipMenuTitle, "", 0),
            Shows(" Kestrelon Commands ", "F", 21), Shows(SearchDialogTitle, "", 0)});
  // On a plain file with nothing tagged there is nothing to decompress.
  QueueKey(MakeKeyCode(ScanDown, 0));
  // Moves the cursor from ALPHA.ZIP to BETA.TXT, the next name in the list.
  MainLoopTurn();
  Bar("U", {[] {
        EXPECT_FALSE(ScreenHas(UnzipMenuTitle));
        QueueKey(EscKey);
      }});
  // In the right window none of them runs.
  QueueKey(MakeKeyCode(ScanTab, 9));
  MainLoopTurn();
  ASSERT_TRUE(RightWindowActive);
  Bar("AF", {[] {
        EXPECT_FALSE(ScreenHas(NameDialogTitle));
        EXPECT_FALSE(ScreenHas(SearchDialogTitle));
        QueueKey(EscKey);
      }});
}

TEST_F(CommandBarTest, WithoutMemoryForTheBarNothingIsShownOrDone) {
  AddFile("BETA.TXT", 30);
  Start();
  std::vector<ScreenCell> before(VideoRam, VideoRam + ScreenCols * ScreenRows);
  while (MaxAvail() > 0) GetMem(MaxAvail());
  // Turns true if anything waits for a key. The step queues Esc, so that even then the test ends
  // instead of hanging on an open dialog.
  bool waited = false;
  WhenIdle.push_back([&] {
    waited = true;
    QueueKey(EscKey);
  });
  QueueKeys("/");
  QueueKey(MakeKeyCode(ScanEnter, 13));
  MainLoopTurn();
  EXPECT_FALSE(BarOpen());
  EXPECT_TRUE(MenuFailed());
  int differing = 0;
  // Compares the characters of the first 20 rows with the copy taken before the heap was used up,
  // so no part of a box may be left there.
  for (int i = 0; i < 20 * ScreenCols; ++i) differing += VideoRam[i].Char != before[i].Char;
  EXPECT_EQ(differing, 0);
  EXPECT_FALSE(waited);  // Enter on " Archive " would have run it, and its name dialog waited
  // The step was not run and is still queued. It refers to the local flag, so it has to go before
  // this function returns.
  WhenIdle.clear();
}

TEST_F(CommandBarTest, MaskClosesTheBarAndRunsTheMasksCommand) {
  Start();
  Bar("M", {Shows(" Select/Change Masks ", "", 0)});
}

TEST_F(CommandBarTest, HelpKeyInTheMainWindowShowsTheCommandKeys) {
  Start();
  WhenIdle.push_back([] {
    EXPECT_TRUE(RowHas(2, " Command Keys "));
    EXPECT_EQ(Cells(3, 5, 22), "Key         Function  ");
    EXPECT_EQ(Cells(3, 38, 26), "Key             Function  ");
    EXPECT_EQ(Cells(19, 38, 33), "           tagged files from LEFT");
  });
  // Backspace is pressed in the main window with the bar closed. The help page then waits for a
  // key, which is when the step above reads it, and the page must be gone once the turn ends.
  QueueKey(MakeKeyCode(ScanBackspace, 8));
  MainLoopTurn();
  EXPECT_FALSE(RowHas(2, " Command Keys "));
}

}  // namespace
