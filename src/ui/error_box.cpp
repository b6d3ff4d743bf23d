// The " Critical Error " box: bright white on red over the middle of the screen, one key to go on.
#include "ui/error_box.h"

#include <string>

#include "platform/dos_errors.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "platform/strings.h"
#include "ui/windows.h"

void ShowErrorBox(std::string_view message) {
  constexpr std::uint8_t BoxAttr = 0x4F;
  TextWindow* box = nullptr;
  // Without memory for the box there is nothing to show; the window on top is not ours,
  // so nothing is closed or freed.
  if (!CreateWindow(box, 20, 4, 60, 12, true, true, false, BoxAttr, BoxAttr, BoxAttr, " Critical Error ")) {
    Alarm();
    return;
  }
  if (!OpenWindow(box)) {
    FreeWindow(box);
    Alarm();
    return;
  }
  Alarm();
  PutWinText("Encountered critical error!", 2, 2, BoxAttr);
  std::size_t cut = message.find('\n');
  PutWinText(CutText(message.substr(0, cut), 79), 4, 2, BoxAttr);
  if (cut != std::string_view::npos) PutWinText(CutText(message.substr(cut + 1), 37), 6, 2, BoxAttr);
  ReadKeyChar();
  FreeWindow(CloseWindow());
}
