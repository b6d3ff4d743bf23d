#include "platform/screen/dos_screen.h"

#include "platform/screen/screen.h"

std::uint8_t StartupAttr = 0x07;

namespace {

std::uint8_t ScreenRight() { return static_cast<std::uint8_t>(ScreenCols); }
std::uint8_t ScreenBottom() { return static_cast<std::uint8_t>(ScreenRows); }

}  // namespace

void PrepareDosScreen(DosScreenState& state, bool lineCursor) {
  state.PreviousAttr = CurrentAttr;
  CurrentAttr = StartupAttr;
  SetWindow(1, 1, ScreenRight(), ScreenBottom());
  state.Saved = nullptr;
  if (!SaveRect(1, 1, ScreenRight(), ScreenBottom(), true, state.Saved)) state.Saved = nullptr;
  if (lineCursor) UseLineCursor();
  ClearWindow();
  // The child owns the terminal as a DOS program owns the screen: its output and the program's
  // own messages and prompts scroll there together, on a terminal cleared of what it showed.
  SuspendScreen();
}

void RestoreDosScreen(DosScreenState& state, bool restoreAttr) {
  ResumeScreen();
  if (state.Saved) RestoreRect(1, 1, ScreenRight(), ScreenBottom(), true, state.Saved);
  UseNoCursor();
  if (restoreAttr) CurrentAttr = state.PreviousAttr;
}

void ClearDosScreen() {
  ClearWindow();
  ClearConsoleScreen();
}
