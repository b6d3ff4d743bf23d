// The bar's run loop: the bar built for the screen, each chosen item run by its row until one
// closes the bar; and the DOS shell item.
#include <string>

#include "commandbar/command_bar.h"
#include "commandbar/command_bar_items.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "dialogs/command_keys.h"
#include "platform/host/dos_drives.h"
#include "platform/run_program.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "status_panel/status_panel.h"
#include "ui/windows.h"

namespace {

constexpr std::uint8_t KeyCtrlZ = 26;

PopupMenu* Bar = nullptr;
bool BarBuilt = false;

}  // namespace

PopupMenu* ShownCommandBar() { return Bar; }

PopupMenu* CommandBar() {
  // Built once for the screen's size; a screen resized since gets the bar in its new place.
  static std::uint16_t builtRows = 0;
  if (BarBuilt && builtRows != ScreenRows) {
    DisposeMenu(Bar);
    Bar = nullptr;
    BarBuilt = false;
  }
  if (!BarBuilt) {
    Bar = BuildCommandBar();
    BarBuilt = true;
    builtRows = ScreenRows;
  }
  return Bar;
}

void DosShell() {
  std::uint8_t* screen = nullptr;
  auto cols = static_cast<std::uint8_t>(ScreenCols);
  auto rows = static_cast<std::uint8_t>(ScreenRows);
  if (!SaveRect(1, 1, cols, rows, true, screen)) return;
  CursorKept cursor;
  WindowCorners corners = ScreenWindow;
  std::uint8_t attr = CurrentAttr;
  SetWindow(1, 1, cols, rows);
  CurrentAttr = StartupAttr;
  ClearWindow();
  UseLineCursor();
  std::string remembered = DosCurDirOf(0);
  // The terminal is the DOS screen from here on, so the lines reach it before the shell starts.
  SuspendScreen();
  WriteConsoleText("Approximately " + std::to_string(FreeMemoryKB()) + "K RAM available.");
  WriteConsoleLine(" Use EXIT to return to Kestrelon.");
  RunProgram("");
  ResumeScreen();
  UseNoCursor();
  if (!remembered.empty()) DosChDir(remembered);
  CurrentAttr = attr;
  RestoreRect(1, 1, cols, rows, true, screen);
  ScreenWindow = corners;
  cursor.Restore();
  UseNoCursor();
  UpdateScreen();
}

bool RunBarItem(std::int32_t key, BarTurn& turn) {
  const BarItemRow* item = FindBarItem(key);
  // The items that own a pull-down (chosen with Ctrl-Z) and anything unknown keep the bar open.
  return item && item->Run ? item->Run(turn) : true;
}

bool DoCommandBarItem(std::int32_t key, bool& windowsChanged) {
  BarTurn turn;
  const bool open = RunBarItem(key, turn);
  if (turn.WindowsChanged) windowsChanged = true;
  return open;
}

LoopNext RunCommandBar() {
  PopupMenu* bar = CommandBar();
  if (!bar) return LoopNext::RefreshCursor;
  BarTurn turn;
  for (;;) {
    std::uint8_t code = 0;
    std::int32_t key = RunMenu(bar, code);
    if (code == KeySpace || code == KeyEsc) {
      EraseMenu(bar, code == KeySpace);
      break;
    }
    if (code == KeyBackspace) {
      ShowCommandKeys();
      continue;
    }
    if (code == KeyAltX) ExitProgram();
    if (code == KeyTab) continue;
    if (code != KeyEnter && code != KeyCtrlZ) {
      // The toolkit could not run the menu: nothing is carried out.
      EraseMenu(bar, false);
      break;
    }
    if (!RunBarItem(key, turn)) break;
  }
  if (turn.WindowsChanged) turn.Then(LoopNext::Redraw);
  return turn.After;
}

void ForgetCommandBar() {
  // Start-up: any bar of an earlier start lived on a heap that is gone.
  Bar = nullptr;
  BarBuilt = false;
}
