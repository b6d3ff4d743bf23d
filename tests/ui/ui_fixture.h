// A headless screen filled with a pattern, a fresh DOS heap and the toolkit's start-up state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/heap.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/line_editor.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"
#include "../common/key_script.h"

using Cells = std::vector<ScreenCell>;

// The copy is independent of later drawing. Cells lie row by row, so column c of row r, both
// counted from 1, is at (r - 1) * ScreenCols + (c - 1).
inline Cells Snapshot() { return Cells(VideoRam, VideoRam + ScreenCols * ScreenRows); }

// Characters and attributes that differ from cell to cell, so a misplaced restore shows.
inline void FillPattern() {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenCols; ++column) {
      ScreenCell& cell = VideoRam[(row - 1) * ScreenCols + (column - 1)];
      cell.Char = static_cast<std::uint8_t>('a' + (row * 7 + column) % 26);
      cell.Attr = static_cast<std::uint8_t>(1 + (row + column) % 15);
    }
  }
}

// Characters of a row from a column on.
inline std::string RowAt(int row, int column, int count) { return ScreenRowText(row).substr(column - 1, count); }

// Copies a rectangle of one screen image onto another.
inline void PasteRect(Cells& onto, const Cells& from, int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int i = (row - 1) * ScreenCols + (column - 1);
      onto[i] = from[i];
    }
  }
}

inline bool SameCells(const Cells& a, const Cells& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Char != b[i].Char || a[i].Attr != b[i].Attr) return false;
  }
  return true;
}

// First differing cell, for messages.
inline std::string FirstDifference(const Cells& a, const Cells& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].Char != b[i].Char || a[i].Attr != b[i].Attr) {
      return "column " + std::to_string(i % ScreenCols + 1) + " row " + std::to_string(i / ScreenCols + 1) + ": '" +
             char(a[i].Char) + "' " + std::to_string(a[i].Attr) + " vs '" + char(b[i].Char) + "' " +
             std::to_string(b[i].Attr);
    }
  }
  return "none";
}

#define EXPECT_SCREEN(expected, actual) \
  EXPECT_TRUE(SameCells(expected, actual)) << "first difference at " << FirstDifference(expected, actual)

// BIOS key codes of the keys the tests press.
constexpr std::uint16_t Up = MakeKeyCode(ScanUp, 0), Down = MakeKeyCode(ScanDown, 0), Left = MakeKeyCode(ScanLeft, 0),
                        Right = MakeKeyCode(ScanRight, 0), Home = MakeKeyCode(ScanHome, 0),
                        End = MakeKeyCode(ScanEnd, 0), Enter = MakeKeyCode(ScanEnter, 13),
                        Esc = MakeKeyCode(ScanEsc, 27), AltX = MakeKeyCode(ScanX, 0),
                        Backspace = MakeKeyCode(ScanBackspace, 8), Del = MakeKeyCode(ScanDel, 0),
                        Ins = MakeKeyCode(ScanIns, 0), CtrlLeft = MakeKeyCode(ScanCtrlLeft, 0),
                        CtrlRight = MakeKeyCode(ScanCtrlRight, 0), CtrlHome = MakeKeyCode(ScanCtrlHome, 0),
                        CtrlEnd = MakeKeyCode(ScanCtrlEnd, 0), Space = MakeKeyCode(ScanSpace, ' ');
constexpr std::uint16_t Ctrl(char letter) { return MakeKeyCode(0, static_cast<std::uint8_t>(letter - 'A' + 1)); }

inline void Press(std::initializer_list<std::uint16_t> keys) {
  for (std::uint16_t key : keys) QueueKey(key);
}

// Input handed out in stages: each time the script runs dry the next stage runs (it may look
// at the screen) and queues more.
struct Stages {
  static void Start(std::vector<std::function<void()>> steps) {
    kstr_test::Stages().assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
    SetExhaustedKeysHook(kstr_test::RunNextStage);
  }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessScreen(true);
    SetExhaustedKeysHook(nullptr);
    HeapInit();
    InitWindows();
    InitMenus();
    InitLineEditor();
    EditorOptions = LineEditorOptions{};
    FillPattern();
    SelectFrameSet(DefaultFrameSet);
    CurrentAttr = 0x07;
    SetWindow(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows));
    UseLineCursor();
    PlaceCursor(1, 1);
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    BreakTermination = SavedBreakTermination;
  }
  void (*SavedBreakTermination)() = BreakTermination;
};
