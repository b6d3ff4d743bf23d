#include "panels/dir_view.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/settings.h"
#include "core/dir_catalog.h"
#include "core/file_list.h"
#include "panels/dir_tree.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_file.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"

namespace {

constexpr std::uint8_t NoSubDirsAttrPosition = 9;
constexpr std::uint8_t BellChar = 7;
constexpr std::uint16_t RemoveFailedPauseMs = 100;

CreateDirectoryDialogFunc CreateDialog = nullptr;

Panel& ActivePanelOf() { return RightWindowActive ? RightPanel : LeftPanel; }

char DriveLetterOf(const PString<79>& spec) {
  return spec.Empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(spec.Chars[0])));
}

// The cursor to come back to in a list of count entries (lists start at entry 1).
std::uint16_t CursorWithin(std::uint16_t cursor, std::uint16_t count) {
  if (count == 0) return 0;
  return std::clamp<std::uint16_t>(cursor, 1, count);
}

// A walk asked for by a change on the disk. The other window's list of the same drive no
// longer matches the disk either; it reads the rewritten catalogue when next shown.
void RescanAfterChange() {
  DirRescanPending = true;
  ShowDirectoryList();
  DirRescanPending = false;
  ActiveCount = ActiveDirCount;
  const bool right = RightWindowActive;
  if (DriveLetterOf(Settings.LeftPathSpec) == DriveLetterOf(Settings.RightPathSpec)) SetDirListLoaded(!right, false);
  ClearTextArea();
  GotoEntry = CursorWithin(CursorIndex, ActiveCount);
}

}  // namespace

LoopNext EnterDirectoryView(bool rescan) {
  if (rescan) DirRescanPending = true;
  ClearTextArea();
  ShowDirectoryList();
  ActiveCount = ActiveDirCount;
  DirectoryView = true;
  FileView = false;
  if (rescan) {
    DirRescanPending = false;
    ShowInformation(2);
  }
  Panel& panel = ActivePanelOf();
  GotoEntry = CursorWithin(panel.DirSavedCursor == 0 ? 1 : panel.DirSavedCursor, ActiveCount);
  if (ActiveCount == 0) {
    const PanelGeometry& g = ActiveGeometry();
    PutText("No SubDirectories found", static_cast<std::uint8_t>(g.TextTop + 1),
            static_cast<std::uint8_t>(g.TextLeft + 1), Settings.ColourAttrs[NoSubDirsAttrPosition]);
    UpdateScreen();
    ReadKeyCode();
  }
  return LoopNext::Redraw;
}

LoopNext LeaveDirectoryView() {
  Panel& panel = ActivePanelOf();
  DirectoryView = false;
  FileView = true;
  ActiveList = panel.Files;
  ActiveCount = panel.Count;
  CursorIndex = CursorWithin(panel.SavedCursor, ActiveCount);
  GotoEntry = CursorIndex;
  ClearTextArea();
  return LoopNext::Redraw;
}

namespace {

// The active window moved to a directory and read with its mask; the loop restarts on it
// unless it has no matching files.
LoopNext MoveWindowTo(const std::string& directory) {
  const bool right = RightWindowActive;
  Panel& panel = ActivePanelOf();
  if (!right) {
    // The tags belong to the file list, not to the directory slots on the screen.
    ActiveList = panel.Files;
    ActiveCount = panel.Count;
    ClearTags();
  }
  PString<79>& spec = right ? Settings.RightPathSpec : Settings.LeftPathSpec;
  const PString<12>& mask = right ? Settings.RightMask : Settings.LeftMask;
  spec = WithBackslash(directory) + mask.Str();

  std::uint16_t error = 0;
  panel.Count = ReadPanel(spec, panel.Files, error, true);
  ActiveList = panel.Files;
  ActiveCount = panel.Count;
  panel.SavedCursor = 1;
  DirectoryView = false;
  FileView = true;
  GotoEntry = 0;
  ClearTextArea();
  return panel.Count == 0 ? LoopNext::Redraw : LoopNext::Restart;
}

}  // namespace

LoopNext ChooseDirectory() {
  const bool right = RightWindowActive;
  Panel& panel = ActivePanelOf();
  const std::uint16_t slot = CursorIndex;
  if (!panel.DirList || slot < 1 || slot > ActiveCount) return LoopNext::RefreshCursor;
  if (slot != 1) return MoveWindowTo(std::string(SlotText(panel.DirList, slot)));
  // "ROOT": the root of the window's drive.
  const PString<79>& spec = right ? Settings.RightPathSpec : Settings.LeftPathSpec;
  std::string drive(right ? Settings.RightDrive.View() : Settings.LeftDrive.View());
  if (drive.empty()) drive = spec.View().substr(0, 2);
  return MoveWindowTo(drive + "\\");
}

LoopNext OpenDirectoryEntry(const FileEntry& entry) {
  const PString<79>& spec = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
  std::string name = EntryFileName(entry);
  if (!name.empty() && name.back() == '.') name.pop_back();
  const std::string directory = WithBackslash(DirectoryPart(spec.View())) + name;
  const PString<12>& mask = RightWindowActive ? Settings.RightMask : Settings.LeftMask;
  // DOS keeps no current directory past 64 characters, nor a path spec past 79.
  if (directory.size() > DirSlotTextLength || WithBackslash(directory).size() + mask.Length() > 79) {
    Alarm();
    return LoopNext::RefreshCursor;
  }
  return MoveWindowTo(directory);
}

LoopNext CreateDirectoryInView() {
  // The dialog is not there yet: Ins does nothing until it is installed.
  if (!CreateDialog) return LoopNext::RefreshCursor;
  const std::uint16_t n = ActiveCount;
  // A full list has no slot n + 1; the dialog gets the last one, which the walk rewrites.
  const std::uint16_t slot = std::min<std::uint16_t>(static_cast<std::uint16_t>(n + 1), Settings.DirLimitInUse);
  if (!CreateDialog(slot)) return LoopNext::Redraw;
  ActiveCount = slot;
  RescanAfterChange();
  return LoopNext::Redraw;
}

LoopNext RemoveDirectoryInView() {
  const Panel& panel = ActivePanelOf();
  const std::uint16_t slot = CursorIndex;
  bool removed = false;
  // Slot 1 stands for the root, which DOS never removes; its text is no path.
  if (panel.DirList && slot > 1 && slot <= ActiveCount)
    removed = DosRmDir(std::string(SlotText(panel.DirList, slot))) == 0;
  TakeErrorCode();
  if (!removed) {
    WriteConsoleChar(BellChar);
    WaitMs(RemoveFailedPauseMs);
    return ChooseDirectory();
  }
  RescanAfterChange();
  return LoopNext::Redraw;
}

void SetCreateDirectoryDialog(CreateDirectoryDialogFunc dialog) { CreateDialog = dialog; }
