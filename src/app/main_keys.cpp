/*
 * Turns a key press into a command. A constant table pairs each key and the places where it counts
 * with a function to run, and the first row that fits wins, so the order of the rows is part of
 * the behaviour. A key is matched against a snapshot of the window state, and the chosen function
 * returns a LoopNext that goes back to the caller as the next step. The handlers work on globals
 * shared with the panels, such as CursorIndex, ActiveCount, FileView and RightWindowActive. The
 * same rows also carry the help screen's texts.
 */
#include "app/main_keys.h"

#include "app/archive_commands.h"
#include "app/convert_command.h"
#include "app/main_loop.h"
#include "app/search_command.h"
#include "commandbar/command_bar.h"
#include "core/file_list.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "dialogs/command_keys.h"
#include "dialogs/dialogs.h"
#include "panels/dir_view.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/screen/key_codes.h"

namespace {

bool SingleArchivesRequested = false;

// The "*" on the main keyboard comes with the 8 key's scan code.
constexpr std::uint8_t ScanEight = 0x09;

// The entry under the cursor, or null in a directory view, on an empty list or with the cursor out
// of range. CursorIndex counts from 1, so cursor 1 is ActiveList[0]. The result points into the
// list itself and must not be kept across a command that reads the window again.
const FileEntry* CurrentEntry() {
  if (!FileView || ActiveCount == 0 || CursorIndex < 1 || CursorIndex > ActiveCount) return nullptr;
  return &ActiveList[CursorIndex - 1];
}

// Fills in only what the globals tell at no cost: the place, from the two window flags, and
// whether anything is tagged. What lies under the cursor is left to MeasureCursor.
KeyState StateNow() {
  KeyState state;
  if (FileView)
    state.Place = RightWindowActive ? RightFiles : LeftFiles;
  else
    state.Place = RightWindowActive ? RightDirs : LeftDirs;
  state.Tags = TaggedFileCount > 0;
  return state;
}

// Completes the state from StateNow with what the cursor is on. Without a current entry the state
// keeps its initial values. IsAnyArchiveEntry comes second in the || so that it runs only when the
// name has not settled the matter.
void MeasureCursor(KeyState& state) {
  const FileEntry* current = CurrentEntry();
  if (!current) return;
  // Kept apart from Cursor, which also counts archives known by content: an archive under a
  // foreign name is OnArchive while ArchiveName stays false.
  state.ArchiveName = IsArchiveEntry(*current);
  // An archive of the other formats is known by its content, not its name.
  const bool archive = state.ArchiveName || IsAnyArchiveEntry(*current, RightWindowActive);
  // 0x10 is the DOS directory attribute. It is tested first, so a folder called OLD.ZIP is opened
  // as a folder and not as an archive.
  state.Cursor = (current->Attr & 0x10) ? OnFolder : archive ? OnArchive : OnFile;
}

// The window test is needed here because the F1 row is valid anywhere; Alt-S is already limited to
// the left side by its own row. In the right window the key does nothing but refresh the cursor.
LoopNext ArchiveKey(bool single) {
  SingleArchivesRequested = false;
  if (RightWindowActive) return LoopNext::RefreshCursor;
  return ArchiveCommand(single);
}

// Needs a non-null turn.Current. The row's OnArchive condition provides it, since MeasureCursor
// sets that value only after CurrentEntry has found an entry.
LoopNext ViewArchive(const KeyTurn& turn) {
  // The viewer covered the windows: they are drawn anew, on the same entry unless members
  // tagged there were extracted and the windows read again.
  std::uint16_t at = CursorIndex;
  // On a true result GotoEntry is left alone, because the saved position may no longer belong to
  // the same entry.
  if (!OpenEntry(*turn.Current, EntryCommand::Enter)) GotoEntry = at;
  return LoopNext::Redraw;
}

// Space, minus, equals and the cursor keys share this handler, and their meaning depends on the
// window. In the left file list TagKey has the first say, and a key it declines moves the cursor.
// In the right window each key goes straight to MoveListCursor.
LoopNext MoveCommand(const KeyTurn& turn) {
  const LoopKey& key = turn.Key;
  if (!RightWindowActive && FileView) {
    if (TagKey(key.Scan, static_cast<char>(key.Char))) return LoopNext::Wait;
  } else if (!RightWindowActive && (key.Char == ' ' || key.Char == '-' || key.Char == '=' ||
                                    key.Scan == ScanGreyMinus || key.Scan == ScanGreyPlus)) {
    // The left directory list has nothing to tag, so the tag keys just step down one line, as Down
    // would.
    MoveListCursor(ScanDown);
    return LoopNext::Wait;
  }
  MoveListCursor(key.Scan);
  return LoopNext::Wait;
}

// The small functions from here on give commands the one signature a table row can run. Where a
// command returns nothing, the wrapper picks the loop's next step: Redraw after a change to a
// window's contents or focus, RefreshCursor where less is needed.
LoopNext CommandBarKey(const KeyTurn&) { return RunCommandBar(); }
LoopNext ResetMaskKey(const KeyTurn&) {
  ResetMask();
  return LoopNext::Redraw;
}
LoopNext MarkInsKey(const KeyTurn&) {
  MarkKey(MarkCommand::Ins);
  return LoopNext::RefreshCursor;
}
LoopNext MarkDelKey(const KeyTurn&) {
  MarkKey(MarkCommand::Del);
  return LoopNext::RefreshCursor;
}
LoopNext MasksKey(const KeyTurn&) { return MasksCommand(); }
LoopNext FileSearchKey(const KeyTurn&) { return FileSearchCommand(); }
LoopNext RefreshKey(const KeyTurn&) {
  RefreshActive();
  return LoopNext::Redraw;
}
LoopNext HelpKey(const KeyTurn&) {
  ShowCommandKeys();
  return LoopNext::RefreshCursor;
}
// Tab, Left and Right all come here and all toggle: Left pressed in the left window goes to the
// right one.
LoopNext SwitchKey(const KeyTurn&) {
  SwitchWindows(false);
  return LoopNext::Redraw;
}
LoopNext TagAllKey(const KeyTurn&) {
  TagAll();
  return LoopNext::Redraw;
}
LoopNext MoveKey(const KeyTurn& turn) { return MoveCommand(turn); }
// The key number is a template argument because a row's function receives nothing but the KeyTurn.
// ConvertKey<7> passes 7, which PlanConversion looks up as ZIP to PAK.
template <std::uint8_t FunctionKey>
LoopNext ConvertKey(const KeyTurn&) {
  return ConvertCommand(FunctionKey);
}

// Tried in this order (a key goes to the first row that takes it); the help texts keep the two
// columns of the help screen as they are laid out, padding included.
// clang-format off
constexpr KeyRow Rows[] = {
    // A on an archive in the right window compares it with the left window's files; elsewhere
    // it is the letter A.
    {AnyShiftKey(ScanA), InRightFiles.With(ArchiveNamed),
     [](const KeyTurn&) { CheckNewerFiles(); return LoopNext::RefreshCursor; },
     RightHelp(1, "Ctrl-A   Auto update/refresh check"), true},
    {TypedKey('/'), Anywhere, CommandBarKey, LeftHelp(13, "\\ or /   Command bar menu")},
    {TypedKey('\\'), Anywhere, CommandBarKey},
    // The keypad's keys come with a digit or a point: Ins, Del, Left and Right are taken as
    // themselves, the other keypad keys as their digit; then the cursor keys, the most pressed.
    {PlainKey(ScanIns), InLeftFiles, MarkInsKey, LeftHelp(14, "INS      Mark archive name")},
    {PlainKey(ScanIns), InRightFiles, MarkInsKey, RightHelp(17, "INS      Mark hot archive in R window")},
    {PlainKey(ScanIns), InDirs, [](const KeyTurn&) { return CreateDirectoryInView(); },
     LeftHelp(17, "INS      Create a directory")},
    {PlainKey(ScanDel), InRightFiles, MarkDelKey, RightHelp(18, "DEL      Unmark hot archive file")},
    {PlainKey(ScanDel), InDirs, [](const KeyTurn&) { return RemoveDirectoryInView(); },
     LeftHelp(18, "DEL      Remove a directory")},
    {PlainKey(ScanTab), InFiles, SwitchKey, LeftHelp(11, "TAB Go to opposite window     ")},
    {PlainKey(ScanLeft), InFiles, SwitchKey},
    {PlainKey(ScanRight), InFiles, SwitchKey},
    {LettersAndDigits, Anywhere, [](const KeyTurn& turn) {
       // This row must stay below those for A, Ins and Del. An Ins that arrives with the digit 0
       // would otherwise be taken as a jump, and A on an archive in the right window would never
       // start the check.
       JumpToLetter(static_cast<char>(turn.Key.Char));
       return LoopNext::Wait;
     }},
    // Cursor and tag keys: in the left window the tag keys, then the cursor.
    {TypedKey(' '), Anywhere, MoveKey, LeftHelp(12, "Space bar - alternate tag/untag")},
    {TypedKey('-'), Anywhere, MoveKey},
    {TypedKey('='), Anywhere, MoveKey},
    {AnyShiftKey(ScanEsc), Anywhere, MoveKey},
    {AnyShiftKey(ScanHome), Anywhere, MoveKey},
    {AnyShiftKey(ScanUp), Anywhere, MoveKey},
    {AnyShiftKey(ScanPgUp), Anywhere, MoveKey},
    {AnyShiftKey(ScanDown), Anywhere, MoveKey},
    {AnyShiftKey(ScanPgDn), Anywhere, MoveKey},
    {AnyShiftKey(ScanEnd), Anywhere, MoveKey},
    {AnyShiftKey(ScanGreyMinus), Anywhere, MoveKey},
    {AnyShiftKey(ScanGreyPlus), Anywhere, MoveKey},
    {TypedKey('*', ScanEight), InFiles, ResetMaskKey},
    {AnyShiftKey(ScanGreyStar), InFiles, ResetMaskKey},
    {AltKey(ScanS), InLeft, [](const KeyTurn&) { return ArchiveKey(true); },
     RightHelp(13, "Alt-S    Create single archives")},
    {CtrlKey(ScanD), InLeft, [](const KeyTurn&) { return ArchiveDates(); },
     RightHelp(2, "Ctrl-D   Set ARC date/time to newest")},
    {PlainKey(ScanEnter), InDirs, [](const KeyTurn&) { return ChooseDirectory(); }},
    {PlainKey(ScanEnter), InFiles.On(OnFolder), [](const KeyTurn& turn) { return OpenDirectoryEntry(*turn.Current); }},
    {PlainKey(ScanEnter), InFiles.On(OnArchive), ViewArchive, LeftHelp(15, "<RET>    View ARC file contents")},
    {PlainKey(ScanEnter), InFiles.On(OnFile),
     [](const KeyTurn& turn) { OpenEntry(*turn.Current, EntryCommand::Enter); return LoopNext::RefreshCursor; },
     LeftHelp(16, "<RET>    View file with LIST")},
    {CtrlKey(ScanE), InFiles,
     [](const KeyTurn& turn) {
       // The row asks only for a file list, which may be empty, so Current can be null here.
       // Without an editor name in the settings the key has no effect.
       if (turn.Current && !Settings.EditorName.Empty()) OpenEntry(*turn.Current, EntryCommand::Edit);
       return LoopNext::RefreshCursor;
     },
     RightHelp(3, "Ctrl-E   Call file editor")},
    {PlainKey(ScanCtrlF1), InLeft, [](const KeyTurn&) { return UpdateHotArchives(); },
     RightHelp(15, "CtrlF1   Update archives in RIGHT with\n           tagged files from LEFT")},
    // A terminal that sends Ctrl-M as the byte of Enter cannot give Masks: Alt-M does the same
    // there (Ctrl-H has Backspace).
    {CtrlKey(ScanM), InFiles, MasksKey, RightHelp(4, "Ctrl-M   Set DOS file mask (or Alt-M)")},
    {AltKey(ScanM), InFiles, MasksKey},
    {PlainKey(ScanF7), InLeft, ConvertKey<7>, LeftHelp(7, "F7  Convert ZIP to PAK             ")},
    {PlainKey(ScanF8), InLeft, ConvertKey<8>, LeftHelp(8, "F8  Convert PAK to ZIP             ")},
    {PlainKey(ScanF9), InLeft, ConvertKey<9>, LeftHelp(9, "F9  Convert ZIP to ARC             ")},
    {PlainKey(ScanF10), InLeft, ConvertKey<10>, LeftHelp(10, "F0  Convert ARC to ZIP             ")},
    {PlainKey(ScanF4), InFiles, [](const KeyTurn&) { ExchangeWindows(); return LoopNext::Redraw; },
     LeftHelp(4, "F4  Exchange windows               ")},
    {AltKey(ScanD), InLeft.With(TagsPresent), [](const KeyTurn&) { return DeleteTaggedCommand(); },
     RightHelp(11, "Alt-D    Delete tagged files")},
    {CtrlKey(ScanV), InLeft, [](const KeyTurn&) { RereadLeft(); return LoopNext::Redraw; }},
    {CtrlKey(ScanS), InLeftFiles, FileSearchKey, RightHelp(7, "Ctrl-S   Search for file         ")},
    {PlainKey(ScanF11), InLeftFiles, FileSearchKey, LeftHelp(19, "F11      Same as Ctrl-S")},
    {CtrlKey(ScanX), Anywhere, RefreshKey, RightHelp(10, "Ctrl-X   Refresh file display")},
    {PlainKey(ScanF12), Anywhere, RefreshKey, RightHelp(19, "F12      Same as Ctrl-X")},
    {CtrlKey(ScanH), Anywhere, HelpKey},
    {PlainKey(ScanBackspace), Anywhere, HelpKey},
    // F1 takes the Alt-S request with it, in either window.
    {PlainKey(ScanF1), Anywhere, [](const KeyTurn&) { return ArchiveKey(SingleArchivesRequested); },
     LeftHelp(1, "F1  Compress (ARChive)             ")},
    {PlainKey(ScanF2), InLeft.With(ArchiveOrTags), [](const KeyTurn&) { return UnArchiveCommand(); },
     LeftHelp(2, "F2  DeCompress (unARChive)         ")},
    {PlainKey(ScanF3), Anywhere, [](const KeyTurn&) { return ChangeDriveCommand(); },
     LeftHelp(3, "F3  Change active drive            ")},
    {PlainKey(ScanF5), InFiles, [](const KeyTurn&) { return EnterDirectoryView(false); },
     LeftHelp(5, "F5  Show directory list            ")},
    {PlainKey(ScanF5), InDirs, [](const KeyTurn&) { return LeaveDirectoryView(); }},
    {CtrlKey(ScanR), InFiles, [](const KeyTurn&) { return EnterDirectoryView(true); },
     RightHelp(6, "Ctrl-R   Re-scan disk directories")},
    {CtrlKey(ScanT), InLeftFiles, TagAllKey, RightHelp(8, "Ctrl-T   Tag all files in directory")},
    {PlainKey(ScanF6), InLeftFiles, TagAllKey, LeftHelp(6, "F6  Tag all files                  ")},
    {AltKey(ScanT), InLeft, [](const KeyTurn&) { ToggleTaggedOnly(); return LoopNext::Redraw; },
     RightHelp(12, "Alt-T    Show tagged files only")},
    {CtrlKey(ScanU), InLeft, [](const KeyTurn&) { UntagAll(); return LoopNext::Redraw; },
     RightHelp(9, "Ctrl-U   UnTag all tagged files")},
    {AltKey(ScanX), Anywhere, [](const KeyTurn&) -> LoopNext { ExitProgram(); },
     RightHelp(14, "Alt-X    Terminate, quit to DOS")},
    // Keys that do nothing here; Ctrl-P prints the listing in the contents viewer.
    {CtrlKey(ScanP), Anywhere, nullptr, RightHelp(5, "Ctrl-P   Print ARC directory listing")},
    {CtrlKey(ScanZ), Anywhere, nullptr},
    {CtrlKey(ScanK), Anywhere, nullptr},
    {CtrlKey(ScanL), Anywhere, nullptr},
    {CtrlKey(ScanC), Anywhere, nullptr},
    {AltKey(ScanC), Anywhere, nullptr},
};
// clang-format on

}  // namespace

// The span stays valid for the whole run, as Rows is a static constant. Being constexpr, the table
// is also ready before any dynamic initialization, which matters because floor_bindings.cpp binds
// it for the help screen before main.
std::span<const KeyRow> MainKeyRows() { return Rows; }

// F3 for the active window. The drive proposed is the first character of that window's path, so
// D:\WORK gives D, and C stands in when the path is empty.
LoopNext ChangeDriveCommand() {
  const PString<79>& spec = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
  char drive = spec.Length() > 0 ? spec.Chars[0] : 'C';
  if (RereadPending) {
    // A pending reread takes the place of the drive question: this press uses up the request,
    // reads the window again and returns to the file view.
    RereadPending = false;
    RefreshActive();
    FileView = true;
    DirectoryView = false;
    return LoopNext::Redraw;
  }
  // When ChangeDrive returns false, neither the drive nor the view is changed here; the windows
  // are only drawn again.
  if (ChangeDrive(drive)) {
    ApplyDriveChange(drive);
    FileView = true;
  }
  return LoopNext::Redraw;
}

// Moves the focus to whichever window does not have it. byExchange is passed on unchanged to the
// switching function.
void SwitchWindows(bool byExchange) {
  if (RightWindowActive)
    SwitchToLeft(byExchange);
  else
    SwitchToRight(byExchange);
}

void ForgetSingleArchives() { SingleArchivesRequested = false; }

// Finds the row for a key and runs it, returning the row's own LoopNext.
LoopNext DispatchKey(const LoopKey& key) {
  // Up has nowhere to go in an empty list and is dropped before the lookup. The test for Char 0
  // lets the keypad's 8 through, which has the same scan code but carries a digit.
  if (ActiveCount == 0 && key.Scan == ScanUp && key.Char == 0) return LoopNext::RefreshCursor;
  const FileEntry* current = CurrentEntry();
  // MeasureCursor is handed over as a function instead of being called here, since telling an
  // archive by its content costs more than reading the flags.
  const KeyRow* row = FindKeyRow(Rows, key, StateNow(), MeasureCursor);
  // A row with a null Run still claims its key and ends the search, so Ctrl-P ends here just like
  // a key that no row takes.
  if (!row || !row->Run) return LoopNext::RefreshCursor;
  // The entry was looked up before the command runs and may be null. Handlers that dereference it
  // without a test rely on the On condition of their row.
  return row->Run(KeyTurn{key, current});
}
