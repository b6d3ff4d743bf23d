// Where the main screen's parts lie for the screen's size. At 80 x 25 the two directory windows
// hold pages of 15 lines between the title rows and the six rows of the status panel; a taller
// screen gives its extra rows to the windows (and the contents viewer), a wider one shares its
// width between the two windows. Menus, dialogs and the status panel keep their own layout.
#pragma once

#include <cstdint>

struct ScreenLayout {
  std::uint8_t WindowTop;              // the top frame rows of both windows (the path lines)
  std::uint8_t WindowBottom;           // their bottom frame row (the page label)
  std::uint8_t LeftLeft, LeftRight;    // the left window's frame columns
  std::uint8_t RightLeft, RightRight;  // the right window's
  std::uint8_t StatusTop;              // the first of the status panel's six rows, at the bottom
  std::uint8_t RightHalf;              // the first column of the screen's right half (41 at 80 columns)
  std::uint16_t PageLines;             // lines a window's page holds
};

// The layout of a screen of cols x rows (at least 80 x 25), and of the screen as it is now.
ScreenLayout LayoutFor(int cols, int rows);
const ScreenLayout& CurrentLayout();
