#include "app/main_loop.h"

#include <cstring>
#include <span>

#include "core/settings.h"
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
bool SingleArchivesRequested = false;
std::uint16_t GivenCount = 0;

// Scan codes the translation uses beyond the named ones.
constexpr std::uint8_t ScanEight = 0x09;  // the "*" on the main keyboard
constexpr std::uint8_t ScanC = 0x2E;

struct KeyRule {
  std::uint8_t Scan;
  std::uint8_t Modifier;  // ShiftCtrl, ShiftAlt or 0
  LoopCommand Command;
};

// Ctrl forms come first, then Alt forms, then plain keys. A terminal that sends Ctrl-M as the
// byte of Enter cannot give Masks: Alt-M does the same there (Ctrl-H has Backspace).
constexpr KeyRule KeyRules[] = {
    {ScanE, ShiftCtrl, LoopCommand::Edit},          {ScanR, ShiftCtrl, LoopCommand::Rescan},
    {ScanX, ShiftCtrl, LoopCommand::Refresh},       {ScanT, ShiftCtrl, LoopCommand::TagAll},
    {ScanU, ShiftCtrl, LoopCommand::UntagAll},      {ScanS, ShiftCtrl, LoopCommand::FileSearch},
    {ScanD, ShiftCtrl, LoopCommand::ArchiveDates},  {ScanH, ShiftCtrl, LoopCommand::Help},
    {ScanV, ShiftCtrl, LoopCommand::RereadLeft},    {ScanM, ShiftCtrl, LoopCommand::Masks},
    {ScanZ, ShiftCtrl, LoopCommand::Unused},        {ScanK, ShiftCtrl, LoopCommand::Unused},
    {ScanL, ShiftCtrl, LoopCommand::Unused},        {ScanC, ShiftCtrl, LoopCommand::Unused},
    {ScanCtrlF1, 0, LoopCommand::UpdateHotArchives},
    {ScanS, ShiftAlt, LoopCommand::SingleArchives}, {ScanD, ShiftAlt, LoopCommand::DeleteTagged},
    {ScanT, ShiftAlt, LoopCommand::TaggedOnly},     {ScanX, ShiftAlt, LoopCommand::Exit},
    {ScanC, ShiftAlt, LoopCommand::Unused},         {ScanM, ShiftAlt, LoopCommand::Masks},
    {ScanF12, 0, LoopCommand::Refresh},             {ScanF6, 0, LoopCommand::TagAll},
    {ScanF11, 0, LoopCommand::FileSearch},          {ScanBackspace, 0, LoopCommand::Help},
    {ScanEnter, 0, LoopCommand::Enter},             {ScanF1, 0, LoopCommand::F1},
    {ScanF2, 0, LoopCommand::F2},                   {ScanF3, 0, LoopCommand::F3},
    {ScanF4, 0, LoopCommand::F4},                   {ScanF5, 0, LoopCommand::F5},
    {ScanF7, 0, LoopCommand::F7},                   {ScanF8, 0, LoopCommand::F8},
    {ScanF9, 0, LoopCommand::F9},                   {ScanF10, 0, LoopCommand::F10},
    {ScanIns, 0, LoopCommand::Ins},                 {ScanDel, 0, LoopCommand::Del},
    {ScanTab, 0, LoopCommand::Switch},              {ScanLeft, 0, LoopCommand::Switch},
    {ScanRight, 0, LoopCommand::Switch},
};

bool IsMoveKey(const LoopKey& key) {
  switch (key.Scan) {
    case ScanEsc: case ScanHome: case ScanUp: case ScanPgUp: case ScanDown: case ScanPgDn:
    case ScanEnd: case ScanGreyMinus: case ScanGreyPlus:
      return true;
    default:
      return key.Char == ' ' || key.Char == '-' || key.Char == '=';
  }
}

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const FileEntry* CurrentEntry() {
  if (!FileView || ActiveCount == 0 || CursorIndex < 1 || CursorIndex > ActiveCount) return nullptr;
  return &ActiveList[CursorIndex - 1];
}

void SwitchWindows(bool byExchange) {
  if (RightWindowActive)
    SwitchToLeft(byExchange);
  else
    SwitchToRight(byExchange);
}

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
  if (ReapplyTagsAtRestart) ReapplyTags(LeftPanel.Count);
  ReapplyTagsAtRestart = false;
}

// The mouse read like a joystick: buttons are keys, a pointer pushed out of the box around the
// parking place is a cursor key.
bool MouseKey(LoopKey& key) {
  std::uint8_t column = 40, row = 12;
  std::uint16_t buttons = 0;
  while (!KeyWaiting()) {
    buttons = ReadMouse(column, row);
    if (buttons != 0 || column < 35 || column > 45 || row < 9 || row > 13) break;
  }
  if (KeyWaiting()) return false;
  if (buttons != 0) {
    WaitMs(100);
    struct ButtonKey {
      std::uint16_t Buttons;
      std::uint8_t Scan, Char;
    };
    static const ButtonKey three[] = {
        {MouseLeft, ScanEnter, 13}, {MouseRight, ScanEsc, 27}, {MouseLeft | MouseRight, ScanSlash, '/'},
        {MouseMiddle, ScanSpace, ' '}, {MouseLeft | MouseMiddle, ScanHome, 0}, {MouseRight | MouseMiddle, ScanEnd, 0}};
    static const ButtonKey two[] = {
        {MouseLeft, ScanEnter, 13}, {MouseRight, ScanEsc, 27}, {MouseLeft | MouseRight, ScanSlash, '/'}};
    if (ThreeButtons && buttons == (MouseLeft | MouseRight | MouseMiddle)) ExitProgram();
    for (const ButtonKey& b : ThreeButtons ? std::span<const ButtonKey>(three) : std::span<const ButtonKey>(two)) {
      if (b.Buttons == buttons) {
        key = {b.Scan, b.Char, 0};
        return true;
      }
    }
    key = {};
    return true;
  }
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

LoopNext ChangeDriveCommand() {
  const PString<79>& spec = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
  char drive = spec.Length() > 0 ? spec.Chars[0] : 'C';
  if (RereadPending) {
    RereadPending = false;
    RefreshActive();
    FileView = true;
    DirectoryView = false;
    return LoopNext::Redraw;
  }
  if (ChangeDrive(drive)) {
    ApplyDriveChange(drive);
    FileView = true;
  }
  return LoopNext::Redraw;
}

LoopNext MoveCommand(const LoopKey& key) {
  if (!RightWindowActive && FileView) {
    if (TagKey(key.Scan, static_cast<char>(key.Char))) return LoopNext::Wait;
  } else if (!RightWindowActive && (key.Char == ' ' || key.Char == '-' || key.Char == '=' ||
                                    key.Scan == ScanGreyMinus || key.Scan == ScanGreyPlus)) {
    MoveListCursor(ScanDown);
    return LoopNext::Wait;
  }
  MoveListCursor(key.Scan);
  return LoopNext::Wait;
}

}  // namespace

LoopCommand TranslateKey(const LoopKey& key) {
  if (key.Char == '/' || key.Char == '\\') return LoopCommand::CommandBar;
  bool ctrl = key.Shift & ShiftCtrl, alt = key.Shift & ShiftAlt;
  for (const KeyRule& rule : KeyRules) {
    if (rule.Scan != key.Scan) continue;
    if (rule.Modifier == ShiftCtrl && !ctrl) continue;
    if (rule.Modifier == ShiftAlt && !alt) continue;
    if (rule.Modifier == 0 && (ctrl || alt) && rule.Scan < ScanF1) continue;
    return rule.Command;
  }
  if ((key.Scan == ScanEight && key.Char == '*') || key.Scan == ScanGreyStar) return LoopCommand::ResetMask;
  if (IsLetterOrDigit(static_cast<char>(key.Char)) && !ctrl && !alt) return LoopCommand::Letter;
  if (IsMoveKey(key)) return LoopCommand::Move;
  return LoopCommand::None;
}

namespace {

// What a key's command needs before its handler runs; without it the key only puts the cursor
// back.
enum KeyNeeds : std::uint8_t { NeedsNothing = 0, NeedsLeft = 1, NeedsFileView = 2 };

struct KeyTurn {
  const LoopKey& Key;
  LoopCommand Command;
  const FileEntry* Current;
};

struct KeyHandler {
  LoopCommand Command;
  std::uint8_t Needs;
  LoopNext (*Run)(const KeyTurn& turn);
};

LoopNext ArchiveKey(bool single) {
  SingleArchivesRequested = false;
  if (RightWindowActive) return LoopNext::RefreshCursor;
  return LoopHooks.Archive(single);
}

// A row per command; a command without a row does nothing.
constexpr KeyHandler KeyHandlers[] = {
    {LoopCommand::CommandBar, NeedsNothing, [](const KeyTurn&) { return LoopHooks.CommandBar(); }},
    {LoopCommand::ResetMask, NeedsFileView, [](const KeyTurn&) { ResetMask(); return LoopNext::Redraw; }},
    {LoopCommand::Exit, NeedsNothing, [](const KeyTurn&) -> LoopNext { ExitProgram(); }},
    {LoopCommand::SingleArchives, NeedsLeft, [](const KeyTurn&) { return ArchiveKey(true); }},
    {LoopCommand::Ins, NeedsNothing, [](const KeyTurn&) {
       if (!FileView) return LoopHooks.CreateDirectory();
       MarkKey(MarkCommand::Ins);
       return LoopNext::RefreshCursor;
     }},
    {LoopCommand::Del, NeedsNothing, [](const KeyTurn&) {
       if (!FileView) return LoopHooks.RemoveDirectory();
       if (RightWindowActive) MarkKey(MarkCommand::Del);
       return LoopNext::RefreshCursor;
     }},
    {LoopCommand::ArchiveDates, NeedsLeft, [](const KeyTurn&) { return LoopHooks.ArchiveDates(); }},
    {LoopCommand::Enter, NeedsNothing, [](const KeyTurn& turn) {
       if (!FileView) return LoopHooks.ChooseDirectory();
       if (!turn.Current) return LoopNext::RefreshCursor;
       if (turn.Current->Attr & 0x10) return OpenDirectoryEntry(*turn.Current);
       if (!IsAnyArchiveEntry(*turn.Current, RightWindowActive)) {
         OpenEntry(*turn.Current, EntryCommand::Enter);
         return LoopNext::RefreshCursor;
       }
       // The viewer covered the windows: they are drawn anew, on the same entry unless
       // members tagged there were extracted and the windows read again.
       std::uint16_t at = CursorIndex;
       if (!OpenEntry(*turn.Current, EntryCommand::Enter)) GotoEntry = at;
       return LoopNext::Redraw;
     }},
    {LoopCommand::Edit, NeedsFileView, [](const KeyTurn& turn) {
       if (turn.Current && !Settings.EditorName.Empty()) OpenEntry(*turn.Current, EntryCommand::Edit);
       return LoopNext::RefreshCursor;
     }},
    {LoopCommand::UpdateHotArchives, NeedsLeft, [](const KeyTurn&) { return LoopHooks.UpdateHotArchives(); }},
    {LoopCommand::Masks, NeedsFileView, [](const KeyTurn&) { return LoopHooks.Masks(); }},
    {LoopCommand::F7, NeedsLeft, [](const KeyTurn&) { return LoopHooks.Convert(7); }},
    {LoopCommand::F8, NeedsLeft, [](const KeyTurn&) { return LoopHooks.Convert(8); }},
    {LoopCommand::F9, NeedsLeft, [](const KeyTurn&) { return LoopHooks.Convert(9); }},
    {LoopCommand::F10, NeedsLeft, [](const KeyTurn&) { return LoopHooks.Convert(10); }},
    {LoopCommand::F4, NeedsFileView, [](const KeyTurn&) { ExchangeWindows(); return LoopNext::Redraw; }},
    {LoopCommand::DeleteTagged, NeedsLeft, [](const KeyTurn&) {
       return TaggedFileCount > 0 ? LoopHooks.DeleteTagged() : LoopNext::RefreshCursor;
     }},
    {LoopCommand::RereadLeft, NeedsLeft, [](const KeyTurn&) { RereadLeft(); return LoopNext::Redraw; }},
    {LoopCommand::FileSearch, NeedsLeft | NeedsFileView, [](const KeyTurn&) { return LoopHooks.FileSearch(); }},
    {LoopCommand::Refresh, NeedsNothing, [](const KeyTurn&) { RefreshActive(); return LoopNext::Redraw; }},
    {LoopCommand::Help, NeedsNothing, [](const KeyTurn&) { LoopHooks.Help(); return LoopNext::RefreshCursor; }},
    // F1 takes the Alt-S request with it, in either window.
    {LoopCommand::F1, NeedsNothing, [](const KeyTurn&) { return ArchiveKey(SingleArchivesRequested); }},
    {LoopCommand::F2, NeedsLeft, [](const KeyTurn& turn) {
       if ((turn.Current && IsAnyArchiveEntry(*turn.Current, false)) || TaggedFileCount > 0) return LoopHooks.UnArchive();
       return LoopNext::RefreshCursor;
     }},
    {LoopCommand::Switch, NeedsFileView, [](const KeyTurn&) { SwitchWindows(false); return LoopNext::Redraw; }},
    {LoopCommand::F3, NeedsNothing, [](const KeyTurn&) { return ChangeDriveCommand(); }},
    {LoopCommand::F5, NeedsNothing, [](const KeyTurn&) {
       return FileView ? LoopHooks.EnterDirectoryView(false) : LoopHooks.LeaveDirectoryView();
     }},
    {LoopCommand::Rescan, NeedsFileView, [](const KeyTurn&) { return LoopHooks.EnterDirectoryView(true); }},
    {LoopCommand::TagAll, NeedsLeft | NeedsFileView, [](const KeyTurn&) { TagAll(); return LoopNext::Redraw; }},
    {LoopCommand::TaggedOnly, NeedsLeft, [](const KeyTurn&) { ToggleTaggedOnly(); return LoopNext::Redraw; }},
    {LoopCommand::UntagAll, NeedsLeft, [](const KeyTurn&) { UntagAll(); return LoopNext::Redraw; }},
    {LoopCommand::Letter, NeedsNothing, [](const KeyTurn& turn) {
       JumpToLetter(static_cast<char>(turn.Key.Char));
       return LoopNext::Wait;
     }},
    {LoopCommand::Move, NeedsNothing, [](const KeyTurn& turn) { return MoveCommand(turn.Key); }},
};

bool NeedsMet(std::uint8_t needs) {
  return (!(needs & NeedsLeft) || !RightWindowActive) && (!(needs & NeedsFileView) || FileView);
}

}  // namespace

LoopNext DispatchKey(const LoopKey& key) {
  if (ActiveCount == 0 && key.Scan == ScanUp && key.Char == 0) return LoopNext::RefreshCursor;
  const FileEntry* current = CurrentEntry();
  // A on an archive in the right window compares it with the left window's files.
  if (key.Scan == ScanA && RightWindowActive && current && IsArchiveEntry(*current)) {
    LoopHooks.NewerFileCheck();
    return LoopNext::RefreshCursor;
  }
  const KeyTurn turn{key, TranslateKey(key), current};
  for (const KeyHandler& row : KeyHandlers)
    if (row.Command == turn.Command) return NeedsMet(row.Needs) ? row.Run(turn) : LoopNext::RefreshCursor;
  return LoopNext::RefreshCursor;
}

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
    case LoopNext::RefreshCursor:
      RefreshCursor();
      break;
    case LoopNext::Wait:
      break;
  }
}

namespace {

void LoopEntry(std::uint16_t gotoEntry, std::uint16_t count) {
  MeasureProgramMemory();
  FlushKeyboard();
  Settings.LeftDrive = Settings.LeftPathSpec.View().substr(0, 2);
  Settings.RightDrive = Settings.RightPathSpec.View().substr(0, 2);
  if (TagFlags) std::memset(TagFlags, 0, Settings.FileLimitInUse);
  FixResponseFilePath();
  FirstTurn = true;
  SingleArchivesRequested = false;
  RereadPending = false;
  SetStatusPanelDrawer(RedrawStatusPanel);
  SetClearTagsHook(ClearTagsOnScreen);
  CurrentAttr = Settings.ColourAttrs[2];
  GotoEntry = gotoEntry;
  ContinueAt(LoopNext::Restart, count);
}

void Turn() {
  if (RereadPending) {
    ContinueAt(ChangeDriveCommand(), ActiveCount);
    return;
  }
  LoopKey key = WaitForInput();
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
