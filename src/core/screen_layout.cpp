/*
 * Computes the frame, status and page positions from the screen size, and keeps the latest result
 * until that size changes.
 */
#include "core/screen_layout.h"

#include "platform/screen/screen.h"

namespace {

constexpr int StatusRows = 6;
constexpr int TitleRows = 2;

}  // namespace

ScreenLayout LayoutFor(int cols, int rows) {
  ScreenLayout l{};
  const int half = cols / 2;  // 40 at 80 columns: frames at 2-38 and 42-78
  l.WindowTop = TitleRows + 1;
  l.WindowBottom = static_cast<std::uint8_t>(rows - StatusRows);
  l.LeftLeft = 2;
  l.LeftRight = static_cast<std::uint8_t>(half - 2);
  l.RightLeft = static_cast<std::uint8_t>(half + 2);
  l.RightRight = static_cast<std::uint8_t>(cols - 2);
  l.StatusTop = static_cast<std::uint8_t>(rows - StatusRows + 1);
  l.RightHalf = static_cast<std::uint8_t>(half + 1);
  // Both frame rows are left out: at 25 rows the window spans 3 to 19, so 19 - 3 - 1 = 15 lines.
  l.PageLines = static_cast<std::uint16_t>(l.WindowBottom - l.WindowTop - 1);
  return l;
}

const ScreenLayout& CurrentLayout() {
  static ScreenLayout layout = LayoutFor(MinScreenCols, MinScreenRows);
  static int cols = MinScreenCols, rows = MinScreenRows;
  // The one static object is overwritten on a size change, so a reference held by a caller then
  // shows the new layout.
  if (cols != ScreenCols || rows != ScreenRows) {
    cols = ScreenCols;
    rows = ScreenRows;
    layout = LayoutFor(cols, rows);
  }
  return layout;
}
