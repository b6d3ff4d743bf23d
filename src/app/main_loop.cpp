/*
 * Drives the program from key to redraw: an entry step resets the state and draws, then each turn
 * gets one key, runs its command and passes the returned LoopNext to ContinueAt, which picks how
 * much to draw. Mouse movements and buttons are turned into keys first, so commands see a single
 * kind of input. FirstTurn and SwitchPending replace the wait with a window switch, and
 * RereadPending takes a whole turn before any key is read. LoopEntry has to run before the first
 * turn, because it sets these flags and the paths' drives.
 */
#include "app/main_loop.h"

#include <cstring>
#include <span>

#include "core/settings.h"
#include "app/main_keys.h"
#include "app/startup.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "panels/dir_view.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "status_panel/status_panel.h"
#include "ui/mouse.h"

bool ReapplyTagsAtRestart = false;

namespace {

bool FirstTurn = true;
// Carries the count from ContinueAt to Restart, which makes it ActiveCount.
std::uint16_t GivenCount = 0;

void Restart() {
  Settings.HotArchive = "";
  Settings.HotArchiveSet = 0;
  ArchiveNameHint = "";
  TaggedOnlyView = false;
  TaggedFileCount = 0;
  TaggedBytes = 0;
  FileView = true;
  DirectoryView = false;
  ActiveCount = GivenCount;
  LeftPanel.SavedCursor = 1;
  RightPanel.SavedCursor = 1;
  // Comes after the tag totals are zeroed, so that the zeroing cannot wipe what this call adds.
  // The flag is cleared below, so one request serves one restart.
  if (ReapplyTagsAtRestart) ReapplyTags(LeftPanel.Count);
  ReapplyTagsAtRestart = false;
}

// The mouse read like a joystick: buttons are keys, a pointer pushed out of the box around the
// parking place is a cursor key.
bool MouseKey(LoopKey& key) {
  // These start values lie inside the box, so the loop goes on until a reading or a key ends it.
  std::uint8_t column = 40, row = 12;
  std::uint16_t buttons = 0;
  while (!KeyWaiting()) {
    buttons = ReadMouse(column, row);
    if (buttons != 0 || column < 35 || column > 45 || row < 9 || row > 13) break;
  }
  // A waiting key wins over the mouse; false leaves it unread for the caller.
  if (KeyWaiting()) return false;
  if (buttons != 0) {
    WaitMs(100);
    struct ButtonKey {
      std::uint16_t Buttons;
      std::uint8_t Scan, Char;
    };
    static const ButtonKey three[] = {{MouseLeft, ScanEnter, 13},
                                      {MouseRight, ScanEsc, 27},
                                      {MouseLeft | MouseRight, ScanSlash, '/'},
                                      {MouseMiddle, ScanSpace, ' '},
                                      {MouseLeft | MouseMiddle, ScanHome, 0},
                                      {MouseRight | MouseMiddle, ScanEnd, 0}};
    static const ButtonKey two[] = {
        {MouseLeft, ScanEnter, 13}, {MouseRight, ScanEsc, 27}, {MouseLeft | MouseRight, ScanSlash, '/'}};
    if (ThreeButtons && buttons == (MouseLeft | MouseRight | MouseMiddle)) ExitProgram();
    for (const ButtonKey& b : ThreeButtons ? std::span<const ButtonKey>(three) : std::span<const ButtonKey>(two)) {
      // The whole button mask must match: left and right together give the slash, not Enter.
      if (b.Buttons == buttons) {
        key = {b.Scan, b.Char, 0};
        return true;
      }
    }
    // A combination without a row still ends the wait, with an all-zero key.
    key = {};
    return true;
  }
  // The row is tested before the column, so a pointer at column 50, row 14 gives Down, and at
  // column 50, row 11 gives Tab.
  if (row > 12)
    key = {ScanDown, 0, 0};
  else if (row < 9)
    key = {ScanUp, 0, 0};
  else
    key = {ScanTab, 9, 0};
  return true;
}

LoopKey WaitForInput() {
  if (Settings.MousePresent) {
    PlaceMousePointer(40, 12);
    SetMouseSpeed(24, 8);
  }
  // Turn tests the same two flags and switches windows itself, so this Tab never reaches
  // DispatchKey.
  if (FirstTurn || SwitchPending) return {ScanTab, 9, 0};
  // While the loop waits, a resized terminal gets the screen laid out at its size.
  struct ResizeWhileWaiting {
    ResizeWhileWaiting() { ScreenResizeHandler = LayOutScreenAgain; }
    ~ResizeWhileWaiting() { ScreenResizeHandler = nullptr; }
  } resizable;
  LoopKey key;
  if (Settings.MousePresent && MouseKey(key)) return key;
  std::uint16_t scan = 0, ch = 0, shift = 0;
  ReadKeyWithShift(scan, ch, shift);
  return {static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(shift)};
}

}  // namespace

// The count matters only for Restart; the other cases leave ActiveCount alone.
void ContinueAt(LoopNext next, std::uint16_t count) {
  switch (next) {
    case LoopNext::Restart:
      GivenCount = count;
      Restart();
      [[fallthrough]];
    case LoopNext::Redraw:
      StatusNeedsRedraw = true;
      DrawWindow();
      break;
    case LoopNext::RefreshCursor: RefreshCursor(); break;
    case LoopNext::Wait: break;
  }
}

namespace {

void LoopEntry(std::uint16_t gotoEntry, std::uint16_t count) {
  MeasureProgramMemory();
  FlushKeyboard();
  // The first two characters are the drive: "C:\WORK\*.*" gives "C:".
  Settings.LeftDrive = Settings.LeftPathSpec.View().substr(0, 2);
  Settings.RightDrive = Settings.RightPathSpec.View().substr(0, 2);
  if (TagFlags) std::memset(TagFlags, 0, Settings.FileLimitInUse);
  FixResponseFilePath();
  FirstTurn = true;
  ForgetSingleArchives();
  RereadPending = false;
  SetStatusPanelDrawer(RedrawStatusPanel);
  SetClearTagsHook(ClearTagsOnScreen);
  CurrentAttr = Settings.ColourAttrs[2];
  // Set before ContinueAt, which already draws the window.
  GotoEntry = gotoEntry;
  ContinueAt(LoopNext::Restart, count);
}

void Turn() {
  if (RereadPending) {
    ContinueAt(ChangeDriveCommand(), ActiveCount);
    return;
  }
  LoopKey key = WaitForInput();
  // Read after WaitForInput, which needs the flags still set, and before they are cleared.
  // Clearing them ahead of SwitchWindows lets a request raised there last until the next turn.
  bool simulated = FirstTurn || SwitchPending;
  bool byExchange = SwitchPending;
  FirstTurn = false;
  SwitchPending = false;
  if (simulated) {
    SwitchWindows(byExchange);
    ContinueAt(LoopNext::Redraw, ActiveCount);
    return;
  }
  // The command may change the count a restart begins with: dispatch first, then read it.
  LoopNext next = DispatchKey(key);
  ContinueAt(next, ActiveCount);
}

}  // namespace

void MainLoop(std::uint16_t gotoEntry, std::uint16_t count) {
  LoopEntry(gotoEntry, count);
  for (;;) Turn();
}

void MainLoopStart(std::uint16_t gotoEntry, std::uint16_t count) { LoopEntry(gotoEntry, count); }
void MainLoopTurn() { Turn(); }
