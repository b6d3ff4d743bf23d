#include "dialogs/command_keys.h"

#include <cstdint>
#include <string_view>

#include "core/key_rows.h"
#include "core/settings.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/windows.h"

namespace {

// The key rows' help lines at window rows 2 to 20, the left column first: a left line runs on
// under the right column, which is written over it.
void PutHelpColumn(bool right) {
  const std::uint8_t column = right ? 35 : 2;
  for (const KeyRow& row : KeyRows()) {
    if (!row.Help.Text || row.Help.RightColumn != right) continue;
    std::string_view text = row.Help.Text;
    for (std::uint8_t line = row.Help.Line; !text.empty(); ++line) {
      const std::size_t end = text.find('\n');
      PutWinText(text.substr(0, end), static_cast<std::uint8_t>(line + 1), column, Settings.ColourAttrs[58]);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  }
}

}  // namespace

void ShowCommandKeys() {
  TextWindow* window = nullptr;
  if (!CreateWindow(window, 3, 2, 77, 23, true, true, false, Settings.ColourAttrs[58], Settings.ColourAttrs[59],
                    Settings.ColourAttrs[60], " Command Keys "))
    return;
  if (!OpenWindow(window)) {
    FreeWindow(window);
    return;
  }
  PutWinText("Key         Function  ", 1, 2, Settings.ColourAttrs[60]);
  PutWinText("Key             Function  ", 1, 35, Settings.ColourAttrs[60]);
  PutHelpColumn(false);
  PutHelpColumn(true);
  // The whole key, so that an extended key leaves no scan code behind for the next reader.
  ReadKeyCode();
  CloseWindow();
  FreeWindow(window);
}
