/*
 * Draws the text and the key prompts of the search dialog's rows in one colour, relative to the
 * current text window, so the dialog must be the top window on each call.
 */
#include "search/search_rows.h"

#include <string>

#include "core/settings.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/key_set.h"
#include "ui/line_editor.h"

namespace {

constexpr std::uint8_t DialogTextPosition = 22;

// Characters that fit from the text column to the right edge of the text window.
std::size_t RoomFrom(std::uint8_t column) {
  // Columns count from 1 and both edges belong to the window: a width of 59 from column 2 leaves
  // 58 characters.
  int width = ScreenWindow.Right - ScreenWindow.Left + 1;
  return width > column ? static_cast<std::size_t>(width - column + 1) : 0;
}

}  // namespace

std::uint8_t SearchTextAttr() { return Settings.ColourAttrs[DialogTextPosition]; }

void ShowSearchRow(std::uint8_t row, int blanks, std::string_view text) {
  const std::size_t room = RoomFrom(SearchTextColumn);
  // Blanks go first, so a shorter text leaves nothing of the old row within their span.
  if (blanks > 0)
    PutWinText(std::string(std::min<std::size_t>(blanks, room), ' '), row, SearchTextColumn, SearchTextAttr());
  if (!text.empty()) PutWinText(text.substr(0, room), row, SearchTextColumn, SearchTextAttr());
}

std::uint8_t AskSearchKey(std::uint8_t row, std::string_view prompt) {
  std::uint8_t key = 0;
  // AskKey gets screen coordinates, hence the window's corner added to the row and column.
  AskKey(prompt, static_cast<std::uint8_t>(ScreenWindow.Top + row),
         static_cast<std::uint8_t>(ScreenWindow.Left + SearchTextColumn), SearchTextAttr(),
         MakeKeySet({'Y', 'N', ' ', KeyEsc}), key);
  return key;
}
