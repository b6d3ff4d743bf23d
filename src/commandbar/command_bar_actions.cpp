// What the command bar's items do, and the bar's run loop.
#include <algorithm>
#include <string>

#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "commandbar/archive_system_menu.h"
#include "commandbar/command_bar.h"
#include "commandbar/limit_dialog.h"
#include "core/file_list.h"
#include "core/sort.h"
#include "dialogs/command_keys.h"
#include "dialogs/dialogs.h"
#include "dialogs/save_defaults.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/host/dos_drives.h"
#include "platform/run_program.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "status_panel/status_panel.h"

namespace {

constexpr std::uint8_t KeyCtrlZ = 26;

PopupMenu* Bar = nullptr;
bool BarBuilt = false;

// The flag each toggle flips.
struct Toggle {
  std::int32_t Key;
  std::uint8_t SettingsBlock::*Flag;
};
constexpr Toggle Toggles[] = {
    {BarPauseAfterOps, &SettingsBlock::PauseAfterOps}, {BarIncludeHidden, &SettingsBlock::IncludeHidden},
    {BarKeepDate, &SettingsBlock::KeepDateOnConvert},  {BarUsePassword, &SettingsBlock::UsePassword},
    {BarKeepTags, &SettingsBlock::KeepTags},           {BarOrder, &SettingsBlock::SortAscending},
    {BarSnowCheck, &SettingsBlock::SnowCheck},
};

struct SortChoice {
  std::int32_t Key;
  SortKind Kind;
};
constexpr SortChoice SortChoices[] = {
    {BarUnsorted, SortUnsorted}, {BarByName, SortByName},   {BarNested, SortNested},
    {BarByDate, SortByDate},     {BarBySize, SortBySize},   {BarByExtension, SortByExtension},
};

// The name-dialog items: dialog mode and the setting it edits.
enum class NameField { DriveList, EditorName, TempDir, ProgramName };
struct NameItem {
  std::int32_t Key;
  int Mode;
  NameField Field;
};
constexpr NameItem NameItems[] = {
    {BarEditorName, 1, NameField::EditorName}, {BarDriveList, 2, NameField::DriveList},
    {BarTempDir, 3, NameField::TempDir},       {BarProgramName, 4, NameField::ProgramName},
};

std::string NameValue(NameField field) {
  switch (field) {
    case NameField::DriveList: return Settings.DriveList.Str();
    case NameField::EditorName: return Settings.EditorName.Str();
    case NameField::TempDir: return Settings.TempDir.Str();
    case NameField::ProgramName: return Settings.ProgramName.Str();
  }
  return {};
}

void StoreName(NameField field, const std::string& value) {
  switch (field) {
    case NameField::DriveList: Settings.DriveList = value; break;
    case NameField::EditorName: Settings.EditorName = value; break;
    case NameField::TempDir: Settings.TempDir = value; break;
    case NameField::ProgramName: Settings.ProgramName = value; break;
  }
}

void RunNameDialog(const NameItem& item) {
  std::string result = NameValue(item.Field);
  bool ok = false;
  NameDialog(item.Mode, result, ok);
  // An emptied temporary directory means "none"; the other names are only ever replaced.
  if (ok || item.Field == NameField::TempDir) StoreName(item.Field, result);
}

// A dialog runs with the bar's boxes off the screen; they come back over whatever it left.
template <typename Body>
void WithBoxesHidden(Body body) {
  MenuBoxCell* hidden = nullptr;
  HideMenuBoxes(Bar, hidden);
  body();
  ShowMenuBoxes(Bar, hidden);
}

// Tags live in TagFlags by position; a sort of the left list moves the tagged records, so
// the flags follow their marks.
void SortActiveList() {
  Panel& panel = RightWindowActive ? RightPanel : LeftPanel;
  if (!panel.Files || panel.Count < 2) return;
  SortFileList(panel.Files, panel.Count);
  if (RightWindowActive || !TagFlags) return;
  for (std::uint16_t i = 0; i < panel.Count && i < Settings.FileLimitInUse; ++i)
    TagFlags[i] = panel.Files[i].Mark == TagMark ? 1 : 0;
}

const FileEntry* CursorEntry() {
  if (!FileView || !ActiveList || CursorIndex < 1 || CursorIndex > ActiveCount) return nullptr;
  return &ActiveList[CursorIndex - 1];
}

LoopNext Stronger(LoopNext a, LoopNext b) {
  // Restart < Redraw < RefreshCursor < Wait: the lower asks for more drawing.
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

// Set while an item runs: where the loop goes once the bar closes.
LoopNext AfterBar = LoopNext::RefreshCursor;

bool RunArchiveItem(std::int32_t key) {
  if (RightWindowActive) return true;
  if (key == BarArchive) {
    WithBoxesHidden([] { AfterBar = Stronger(AfterBar, LoopHooks.Archive(false)); });
    return true;
  }
  const FileEntry* current = CursorEntry();
  if (TaggedFileCount == 0 && !(current && IsAnyArchiveEntry(*current, RightWindowActive))) return true;
  WithBoxesHidden([] { AfterBar = Stronger(AfterBar, LoopHooks.UnArchive()); });
  return true;
}

}  // namespace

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

bool DoCommandBarItem(std::int32_t key, bool& windowsChanged) {
  for (const Toggle& toggle : Toggles) {
    if (toggle.Key != key) continue;
    std::uint8_t& flag = Settings.*toggle.Flag;
    flag = flag ? 0 : 1;
    // Both windows list hidden files or not: both are read again once the bar closes.
    if (key == BarIncludeHidden) RereadPending = OtherWindowRereadPending = true;
    if (key == BarSnowCheck) RetraceWait = flag != 0;
    return true;
  }
  for (const SortChoice& choice : SortChoices) {
    if (choice.Key != key) continue;
    Settings.SortType = choice.Kind;
    EraseMenu(Bar, true);
    // Only a fresh read gives the directory order back.
    if (choice.Kind == SortUnsorted) RefreshActive();
    else SortActiveList();
    GotoEntry = 0;
    windowsChanged = true;
    return false;
  }
  for (const NameItem& item : NameItems) {
    if (item.Key != key) continue;
    WithBoxesHidden([&] { RunNameDialog(item); });
    return true;
  }
  switch (key) {
    case BarArchive:
    case BarUnArchive:
      return RunArchiveItem(key);
    case BarDos:
      DosShell();
      return true;
    case BarMask:
      EraseMenu(Bar, false);
      if (FileView) AfterBar = Stronger(AfterBar, LoopHooks.Masks());
      return false;
    case BarFind:
      if (RightWindowActive || !FileView) return true;
      EraseMenu(Bar, false);
      AfterBar = Stronger(AfterBar, LoopHooks.FileSearch());
      return false;
    case BarChangePassword:
      WithBoxesHidden(PasswordDialog);
      return true;
    case BarPathDefaults:
      WithBoxesHidden(PathDefaultsDialog);
      return true;
    case BarSystemMemory:
      WithBoxesHidden(ShowMemorySummary);
      return true;
    case BarArchiveSystem:
      WithBoxesHidden([] {
        ChooseArchiveSystem();
        RedrawStatusPanel();
      });
      return true;
    case BarFileLimit:
    case BarDirLimit:
    case BarMemberLimit:
      WithBoxesHidden([&] {
        if (!SetLimitDialog(key)) return;
        // Both windows read again under the new limits' rules, the left one active.
        RefreshWindows(0);
        windowsChanged = true;
      });
      return true;
    case BarSaveToDisk:
      WithBoxesHidden(SaveDefaults);
      return true;
    default:
      // The items that own a pull-down (chosen with Ctrl-Z) and anything unknown.
      return true;
  }
}

LoopNext RunCommandBar() {
  PopupMenu* bar = CommandBar();
  if (!bar) return LoopNext::RefreshCursor;
  AfterBar = LoopNext::RefreshCursor;
  bool windowsChanged = false;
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
    if (!DoCommandBarItem(key, windowsChanged)) break;
  }
  if (windowsChanged) AfterBar = Stronger(AfterBar, LoopNext::Redraw);
  return AfterBar;
}

void InstallCommandBarHooks() {
  // Start-up: any bar of an earlier start lived on a heap that is gone.
  Bar = nullptr;
  BarBuilt = false;
  LoopHooks.CommandBar = RunCommandBar;
  LoopHooks.Help = ShowCommandKeys;
}
