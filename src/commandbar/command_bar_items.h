// The command bar's items as rows: label, place and hot letter, key, help line, live text and
// action, the bar's own items each with the pull-down that opens under it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "commandbar/command_bar.h"

// What the items chosen in one run of the bar leave for the loop.
struct BarTurn {
  bool WindowsChanged = false;               // the windows are drawn again once the bar closes
  LoopNext After = LoopNext::RefreshCursor;  // where the loop goes on once the bar closes
  // Asks for at least as much drawing as next (Restart < Redraw < RefreshCursor < Wait).
  void Then(LoopNext next) {
    if (static_cast<int>(next) < static_cast<int>(After)) After = next;
  }
};
// Runs the row of a chosen key (none, or one that owns a pull-down: the bar stays open).
bool RunBarItem(std::int32_t key, BarTurn& turn);

struct BarItemRow {
  const char* Label;
  std::uint8_t Position;
  std::uint8_t HotLetter;
  std::int32_t Key;
  const char* Help;
  std::string (*Text)();       // the live text with its ON/OFF state or value; null: the label
  bool (*Run)(BarTurn& turn);  // true when the bar stays open; null: opens its pull-down
};

struct PullDown {
  std::uint8_t Left, Top;
  const char* Title;
  std::span<const BarItemRow> Items;
};

// A bar item and the box that opens under it (none: empty title).
struct BarItem {
  BarItemRow Item;
  PullDown Box;
};

// The bar's items from left to right.
std::span<const BarItem> CommandBarItems();
// The row of a key, in the bar or in a pull-down; null for none.
const BarItemRow* FindBarItem(std::int32_t key);

// The bar of the run as it stands (not built again), for the items that take it off the screen.
PopupMenu* ShownCommandBar();

// A dialog runs with the bar's boxes off the screen; they come back over whatever it left.
template <typename Body>
void WithBoxesHidden(Body body) {
  MenuBoxCell* hidden = nullptr;
  HideMenuBoxes(ShownCommandBar(), hidden);
  body();
  ShowMenuBoxes(ShownCommandBar(), hidden);
}
