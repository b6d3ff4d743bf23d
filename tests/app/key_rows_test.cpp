// The main window's key rows: each key is claimed once wherever it is pressed, every row can
// be reached, shifts and places pick the row the loop has always run, and the help screen
// shows each row's line where the row puts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../common/headless_start.h"
#include "app/main_keys.h"
#include "core/key_rows.h"
#include "dialogs/command_keys.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"

namespace fs = std::filesystem;

namespace {

// Every state a row's needs can tell apart.
std::vector<KeyState> AllStates() {
  std::vector<KeyState> states;
  for (KeyPlace place : {LeftFiles, RightFiles, LeftDirs, RightDirs})
    for (KeyCursor cursor : {NoEntry, OnFolder, OnArchive, OnFile})
      for (bool archiveName : {false, true})
        for (bool tags : {false, true}) {
          const bool named = cursor == OnArchive || (cursor == OnFolder && archiveName);
          if (archiveName != named) continue;
          states.push_back({place, cursor, archiveName, tags});
        }
  return states;
}

// A key press the form takes.
LoopKey PressFor(const KeyForm& form) {
  if (form.LetterOrDigit) return {ScanQ, 'q', 0};
  const std::uint8_t shift = form.Shift == KeyShift::Ctrl ? ShiftCtrl : form.Shift == KeyShift::Alt ? ShiftAlt : 0;
  return {form.Scan, form.Char, shift};
}

bool SameKey(const KeyForm& a, const KeyForm& b) {
  return a.LetterOrDigit == b.LetterOrDigit && a.Scan == b.Scan && a.Char == b.Char &&
         (a.Shift == b.Shift || a.Shift == KeyShift::Any || b.Shift == KeyShift::Any);
}

TEST(MainKeyRows, NoTwoRowsTakeOneKeyInOnePlaceAndEveryRowIsReached) {
  const auto rows = MainKeyRows();
  const std::vector<KeyState> states = AllStates();
  // The early rows are tried first only where they stand first.
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_FALSE(rows[i].Early && !rows[i - 1].Early) << "row " << i << " is early behind a row that is not";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (!SameKey(rows[i].Key, rows[j].Key)) continue;
      for (const KeyState& state : states)
        EXPECT_FALSE(NeedsMet(rows[i].Needs, state) && NeedsMet(rows[j].Needs, state))
            << "rows " << i << " and " << j << " both take their key in place " << int(state.Place) << ", cursor "
            << int(state.Cursor);
    }
    bool reached = false;
    for (const KeyState& state : states) reached |= FindKeyRow(rows, PressFor(rows[i].Key), state) == &rows[i];
    EXPECT_TRUE(reached) << "row " << i << " is never run";
  }
}

// Which row a press runs, by the key that row takes (none: the key only puts the cursor back).
struct PressCase {
  const char* Name;
  LoopKey Key;
  KeyState State;
  bool Runs;
  KeyForm Row;
};

const PressCase PressCases[] = {
    // Ctrl with Alt is a Ctrl key: Ctrl-T, which the directory view does not take, not Alt-T.
    {"CtrlAltT_IsCtrlT", {ScanT, 20, ShiftCtrl | ShiftAlt}, {LeftDirs}, false, {}},
    {"CtrlAltS_IsCtrlS", {ScanS, 19, ShiftCtrl | ShiftAlt}, {LeftFiles}, true, CtrlKey(ScanS)},
    {"AltT_InTheDirectoryView", {ScanT, 0, ShiftAlt}, {LeftDirs}, true, AltKey(ScanT)},
    // A function key takes its row with a shift held; a letter key does not.
    {"CtrlF7_IsF7", {ScanF7, 0, ShiftCtrl}, {LeftFiles}, true, PlainKey(ScanF7)},
    {"CtrlTab_Nothing", {ScanTab, 0, ShiftCtrl}, {LeftFiles}, false, {}},
    // A key whose rows do not fit goes nowhere else: the keypad's 4 in the directory view is
    // Left, not the digit.
    {"Keypad4_InTheDirectoryView", {ScanLeft, '4', 0}, {LeftDirs}, false, {}},
    {"Keypad7_IsTheDigit", {ScanHome, '7', 0}, {LeftFiles}, true, LettersAndDigits},
    {"Keypad8_IsTheDigit", {ScanUp, '8', 0}, {LeftFiles}, true, LettersAndDigits},
    {"Keypad0_IsIns", {ScanIns, '0', 0}, {RightFiles}, true, PlainKey(ScanIns)},
    // A on an archive in the right window is the newer-file check; elsewhere the letter.
    {"A_OnARightArchive", {ScanA, 'a', 0}, {RightFiles, OnArchive, true}, true, AnyShiftKey(ScanA)},
    {"CtrlA_OnARightArchive", {ScanA, 1, ShiftCtrl}, {RightFiles, OnArchive, true}, true, AnyShiftKey(ScanA)},
    {"A_OnARightFile", {ScanA, 'a', 0}, {RightFiles, OnFile}, true, LettersAndDigits},
    {"A_OnALeftArchive", {ScanA, 'a', 0}, {LeftFiles, OnArchive, true}, true, LettersAndDigits},
    // Enter by what the cursor is on; "/" before anything else.
    {"Enter_OnAFolderNamedLikeAnArchive", {ScanEnter, 13, 0}, {LeftFiles, OnFolder, true}, true, PlainKey(ScanEnter)},
    {"Slash_WithAlt", {ScanSlash, '/', ShiftAlt}, {LeftDirs}, true, TypedKey('/')},
    {"GreyMinus_Moves", {ScanGreyMinus, '-', 0}, {RightFiles}, true, TypedKey('-')},
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.Name; }

class MainKeyPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(MainKeyPress, RunsTheRowOfItsKey) {
  const PressCase& c = GetParam();
  const KeyRow* row = FindKeyRow(MainKeyRows(), c.Key, c.State);
  ASSERT_EQ(row != nullptr && row->Run != nullptr, c.Runs);
  if (c.Runs) {
    EXPECT_TRUE(row->Key == c.Row);
  }
}

INSTANTIATE_TEST_SUITE_P(MainKeyRows, MainKeyPress, ::testing::ValuesIn(PressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

std::vector<std::string> HelpScreen;
void TakeHelpScreen() {
  if (!HelpScreen.empty()) return;
  for (int row = 1; row <= 25; ++row) HelpScreen.push_back(ScreenRowText(row));
  QueueKey(MakeKeyCode(ScanEsc, 27));
}

// The help window's lines begin on screen row 4; the left column at screen column 5, the right
// one at 38, where it covers what a left line has beyond.
TEST(MainKeyRows, TheHelpScreenShowsEveryRowsLineInItsPlace) {
  const fs::path root = kstr_test::MakeScratchFolder("kstr-keyhelp");
  std::ofstream(root / "KSTR.EXE") << "program";
  fs::create_directory(root / "left");
  fs::create_directory(root / "right");
  Settings = kstr_test::HeadlessSettings();
  kstr_test::StartHeadless({.Drives = "C=" + root.string(), .KeysHook = TakeHelpScreen});
  ShowCommandKeys();
  SetExhaustedKeysHook(nullptr);
  ASSERT_FALSE(HelpScreen.empty());
  EXPECT_NE(HelpScreen[1].find(" Command Keys "), std::string::npos);
  int lines = 0;
  for (const KeyRow& row : MainKeyRows()) {
    if (!row.Help.Text) continue;
    std::string_view text = row.Help.Text;
    for (int line = row.Help.Line; !text.empty(); ++line, ++lines) {
      const std::size_t end = text.find('\n');
      std::string_view shown = text.substr(0, end);
      const std::size_t column = row.Help.RightColumn ? 38 : 5;
      if (!row.Help.RightColumn) shown = shown.substr(0, 33);
      EXPECT_EQ(HelpScreen[static_cast<std::size_t>(line + 2)].substr(column - 1, shown.size()), shown)
          << row.Help.Text;
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  }
  EXPECT_EQ(lines, 2 * 19);  // both columns full
  kstr_test::RemoveScratchFolder(root);
}

}  // namespace
