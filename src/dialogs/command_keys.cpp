#include "dialogs/command_keys.h"

#include <cstdint>
#include <iterator>

#include "core/settings.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/windows.h"

namespace {

// Window rows 2 to 20 of the two columns.
constexpr const char* LeftColumn[] = {
    "F1  Compress (ARChive)             ",
    "F2  DeCompress (unARChive)         ",
    "F3  Change active drive            ",
    "F4  Exchange windows               ",
    "F5  Show directory list            ",
    "F6  Tag all files                  ",
    "F7  Convert ZIP to PAK             ",
    "F8  Convert PAK to ZIP             ",
    "F9  Convert ZIP to ARC             ",
    "F0  Convert ARC to ZIP             ",
    "TAB Go to opposite window     ",
    "Space bar - alternate tag/untag",
    "\\ or /   Command bar menu",
    "INS      Mark archive name",
    "<RET>    View ARC file contents",
    "<RET>    View file with LIST",
    "INS      Create a directory",
    "DEL      Remove a directory",
    "F11      Same as Ctrl-S",
};

constexpr const char* RightColumn[] = {
    "Ctrl-A   Auto update/refresh check",
    "Ctrl-D   Set ARC date/time to newest",
    "Ctrl-E   Call file editor",
    "Ctrl-M   Set DOS file mask (or Alt-M)",
    "Ctrl-P   Print ARC directory listing",
    "Ctrl-R   Re-scan disk directories",
    "Ctrl-S   Search for file         ",
    "Ctrl-T   Tag all files in directory",
    "Ctrl-U   UnTag all tagged files",
    "Ctrl-X   Refresh file display",
    "Alt-D    Delete tagged files",
    "Alt-T    Show tagged files only",
    "Alt-S    Create single archives",
    "Alt-X    Terminate, quit to DOS",
    "CtrlF1   Update archives in RIGHT with",
    "           tagged files from LEFT",
    "INS      Mark hot archive in R window",
    "DEL      Unmark hot archive file",
    "F12      Same as Ctrl-X",
};
static_assert(std::size(LeftColumn) == std::size(RightColumn));

}  // namespace

void ShowCommandKeys() {
  TextWindow* window = nullptr;
  if (!CreateWindow(window, 3, 2, 77, 23, true, true, false, Settings.ColourAttrs[58],
                    Settings.ColourAttrs[59], Settings.ColourAttrs[60], " Command Keys "))
    return;
  if (!OpenWindow(window)) {
    FreeWindow(window);
    return;
  }
  PutWinText("Key         Function  ", 1, 2, Settings.ColourAttrs[60]);
  PutWinText("Key             Function  ", 1, 35, Settings.ColourAttrs[60]);
  std::uint8_t row = 2;
  for (std::size_t i = 0; i < std::size(LeftColumn); ++i, ++row) {
    PutWinText(LeftColumn[i], row, 2, Settings.ColourAttrs[58]);
    PutWinText(RightColumn[i], row, 35, Settings.ColourAttrs[58]);
  }
  // The whole key, so that an extended key leaves no scan code behind for the next reader.
  ReadKeyCode();
  CloseWindow();
  FreeWindow(window);
}
