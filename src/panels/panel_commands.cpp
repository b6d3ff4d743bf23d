/*
 * Carries out commands on the left and right file windows: tagging, moving the focus, exchanging,
 * rereading, changing drive and opening the entry under the cursor. Each side has a path spec,
 * from which ReadWindow fills that side's panel. ActivateSide then copies the panel's list and
 * count into ActiveList and ActiveCount, so a read that comes after activation needs ActiveCount
 * set again. Commands often leave the drawing to their caller, asking for it through GotoEntry and
 * StatusNeedsRedraw. Tag flags are indexed by the left panel's entries, so code that changes that
 * list must also clear or move the tags.
 */
#include "panels/panel_commands.h"

#include "archive/other_directory.h"

#include <algorithm>

#include "core/settings.h"
#include "core/archive_run.h"
#include "core/program_state.h"
#include "panels/dir_tree.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/hook.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_find.h"
#include "platform/run_program.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

// Raised at the end of ExchangeWindows, when the panels are already swapped and the focus is
// already on the other side.
bool SwitchPending = false;
// Makes the next RefreshActive reread the unfocused window as well; it is lowered there, so one
// request gives one reread.
bool OtherWindowRereadPending = false;

namespace {

// Until a handler is installed, opening an archive does nothing and OpenEntry returns false.
Hook<bool(const std::string&)> OpenArchiveHook{[](const std::string&) { return false; }};

std::uint8_t Attr(std::uint8_t position) { return Settings.ColourAttrs[position]; }

// Entries count from 1 and flags from 0, so entry must be at least 1. Without a flag array,
// everything counts as untagged.
bool IsTagged(std::uint16_t entry) { return TagFlags && TagFlags[entry - 1] != 0; }

// Zero bytes in the fixed-size field are left out, so the result can be compared with plain text
// such as "ZIP".
std::string Extension(const FileEntry& e) {
  std::string ext;
  for (char c : e.Ext)
    if (c) ext += c;
  return ext;
}

PString<79>& PathSpecOf(bool right) { return right ? Settings.RightPathSpec : Settings.LeftPathSpec; }
Panel& PanelOf(bool right) { return right ? RightPanel : LeftPanel; }
TextWindow* WindowOf(bool right) { return right ? RightWindow : LeftWindow; }

// Opens a small framed message window; null when memory ran short.
TextWindow* OpenBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                    std::uint8_t firstAttr, const char* title) {
  TextWindow* box = nullptr;
  // The box takes three neighbouring colour positions: a firstAttr of 25 uses 25, 26 and 27.
  if (!CreateWindow(box, left, top, right, bottom, true, true, false, Attr(firstAttr),
                    Attr(static_cast<std::uint8_t>(firstAttr + 1)), Attr(static_cast<std::uint8_t>(firstAttr + 2)),
                    title))
    return nullptr;
  // A window that was created but could not be opened is freed here, so a null result leaves the
  // caller nothing to release.
  if (!OpenWindow(box)) {
    FreeWindow(box);
    return nullptr;
  }
  return box;
}

void CloseBox(TextWindow* box) {
  if (!box) return;
  CloseWindow();
  FreeWindow(box);
}

// Updates the panel's own count but not ActiveCount, which callers must copy when this side has
// the focus. The error code is dropped, so a caller sees just the resulting count.
void ReadWindow(bool right) {
  std::uint16_t error = 0;
  Panel& p = PanelOf(right);
  p.Count = ReadPanel(PathSpecOf(right), p.Files, error, true);
}

// Switches the shared list, count and side flag together. It neither raises the window nor touches
// CursorIndex; callers do both themselves.
void ActivateSide(bool right) {
  Panel& p = PanelOf(right);
  ActiveList = p.Files;
  ActiveCount = p.Count;
  RightWindowActive = right;
}

// The window without the focus read again and drawn as an inactive window stands: the page
// of its saved cursor with the focus-lost marker. The focus and its cursor stay where they are.
void RereadInactiveWindow() {
  const bool active = RightWindowActive;
  const bool other = !active;
  const std::uint16_t cursor = CursorIndex;
  const std::uint8_t row = PanelRow;
  // Saved before the focus moves, because CursorIndex is shared by both windows.
  PanelOf(active).SavedCursor = CursorIndex;
  RaiseWindow(WindowOf(other));
  ActivateSide(other);
  ReadWindow(other);
  Panel& p = PanelOf(other);
  // ActivateSide copied the count from before the read, so it is copied again.
  ActiveCount = p.Count;
  // The left window read again loses its tags, as the refresh of the active window does.
  if (!other) ClearTags();
  // The list may have shrunk: a saved cursor of 12 with 5 files left becomes 5, a saved 0 becomes
  // 1, and an empty list gives 0.
  GotoEntry = p.Count == 0 ? 0 : std::clamp<std::uint16_t>(p.SavedCursor, 1, p.Count);
  DrawWindow();
  DrawFocusLostMarker();
  RaiseWindow(WindowOf(active));
  ActivateSide(active);
  // Drawing the other window works with the same cursor and row variables, so the focused window's
  // values are put back last.
  CursorIndex = cursor;
  PanelRow = row;
  StatusNeedsRedraw = true;
}

}  // namespace

// Returns whether the key was a tagging key, not whether a tag changed: in the right window the
// key is used up without effect.
bool TagKey(std::uint8_t scan, char character) {
  enum class TagAction { Toggle, Tag, Untag };
  TagAction action;
  if (character == ' ')
    action = TagAction::Toggle;
  else if (character == '=' || scan == ScanGreyPlus)
    action = TagAction::Tag;
  else if (character == '-' || scan == ScanGreyMinus)
    action = TagAction::Untag;
  else
    return false;
  if (RightWindowActive) return true;  // the destination window has no tags
  if (!DirectoryView && ActiveCount > 0) {
    bool tagged = IsTagged(CursorIndex);
    if ((action == TagAction::Toggle && !tagged) || (action == TagAction::Tag && !tagged))
      TagCurrent();
    else if ((action == TagAction::Toggle || action == TagAction::Untag) && tagged)
      UntagCurrent();
    StatusNeedsRedraw = true;
  }
  // The cursor steps down even if the entry already had the wanted state, so repeating the key
  // works through a run of files.
  MoveListCursor(ScanDown);
  return true;
}

// Works on the left panel whichever window has the focus, since the tags belong to that list.
void TagAll() {
  TaggedBytes = 0;
  for (std::uint16_t k = 1; k <= LeftPanel.Count; ++k) TaggedBytes += ClusterRounded(EntrySize(LeftPanel.Files[k - 1]));
  for (std::uint16_t k = 1; k <= LeftPanel.Count; ++k) {
    FileEntry& e = LeftPanel.Files[k - 1];
    // 0x10 is the directory attribute: folders get neither flag nor mark.
    if (e.Attr & 0x10) continue;
    TagFlags[k - 1] = 1;
    e.Mark = TagMark;
  }
  TaggedFileCount = LeftPanel.Count;
  GotoEntry = CursorIndex;
  StatusNeedsRedraw = true;
}

void UntagAll() {
  ClearTags();
  GotoEntry = CursorIndex;
  StatusNeedsRedraw = true;
}

void ToggleTaggedOnly() {
  // With nothing tagged the command has no effect, rather than leaving an empty list.
  if (!TaggedOnlyView && TaggedFileCount > 0) {
    std::uint16_t placed = 0;
    for (std::uint16_t k = 1; k <= LeftPanel.Count; ++k) {
      if (!TagFlags[k - 1]) continue;
      ++placed;
      // Tagged entries are packed to the front in place. With tags on 2 and 4 of 5 files, entry 2
      // moves to 1 and entry 4 to 2, their flags move along, and the count becomes 2. As placed
      // never exceeds k, no entry is overwritten before it has been looked at.
      if (placed != k) {
        LeftPanel.Files[placed - 1] = LeftPanel.Files[k - 1];
        TagFlags[k - 1] = 0;
        TagFlags[placed - 1] = 1;
      }
    }
    LeftPanel.Count = placed;
    ActiveCount = placed;
    ClearTextArea();
    TaggedOnlyView = true;
    GotoEntry = 0;
    return;
  }
  if (!TaggedOnlyView) return;
  // Back to the whole directory: the read puts the tags back on the same files.
  ClearTextArea();
  // Packing overwrote the untagged entries in memory, so the full list has to come from the disk
  // again.
  ReadWindow(false);
  ActiveCount = LeftPanel.Count;
  TaggedOnlyView = false;
  Settings.HotArchive = "";
  Settings.HotArchiveSet = 0;
  GotoEntry = 0;
  StatusNeedsRedraw = true;
}

// For a plain switch the marker is drawn first, while the left window still has the focus. After
// an exchange the marker is skipped and the text area is cleared instead.
void SwitchToRight(bool byExchange) {
  if (!byExchange) DrawFocusLostMarker();
  LeftPanel.SavedCursor = CursorIndex;
  RaiseWindow(RightWindow);
  ActivateSide(true);
  if (byExchange) ClearTextArea();
  GotoEntry = RightPanel.SavedCursor;
  StatusNeedsRedraw = true;
}

// Mirror of SwitchToRight: the marker and the saved cursor must be dealt with before ActivateSide
// hands the shared state to the left panel.
void SwitchToLeft(bool byExchange) {
  if (!byExchange) DrawFocusLostMarker();
  RightPanel.SavedCursor = CursorIndex;
  RaiseWindow(LeftWindow);
  ActivateSide(false);
  if (byExchange) ClearTextArea();
  GotoEntry = LeftPanel.SavedCursor;
  StatusNeedsRedraw = true;
}

// Redraws from the lists in memory without reading the disk, the unfocused window first so that
// the focused one ends up raised.
void RedrawBothWindows() {
  const bool active = RightWindowActive;
  const bool other = !active;
  const std::uint16_t cursor = CursorIndex;
  // In the directory view ActiveCount counts directories, not files, and ActivateSide would
  // replace it; the list and count are therefore kept aside.
  FileEntry* const list = ActiveList;
  const std::uint16_t count = ActiveCount;
  const bool directoryView = DirectoryView;
  // The directory view is the active window's alone: the other one shows its files.
  DirectoryView = false;
  RaiseWindow(WindowOf(other));
  ActivateSide(other);
  Panel& p = PanelOf(other);
  GotoEntry = p.Count == 0 ? 0 : std::clamp<std::uint16_t>(p.SavedCursor, 1, p.Count);
  DrawWindow();
  DrawFocusLostMarker();
  DirectoryView = directoryView;
  RaiseWindow(WindowOf(active));
  // Set by hand instead of through ActivateSide, which would load the panel's file count over a
  // directory count.
  RightWindowActive = active;
  ActiveList = list;
  ActiveCount = count;
  GotoEntry = count == 0 ? 0 : std::clamp<std::uint16_t>(cursor, 1, count);
  StatusNeedsRedraw = true;
  DrawWindow();
}

void ExchangeWindows() {
  if (DirectoryView) return;
  Settings.HotArchive = "";
  Settings.HotArchiveSet = 0;
  std::swap(Settings.LeftMaskList, Settings.RightMaskList);
  std::swap(Settings.LeftMask, Settings.RightMask);
  std::swap(Settings.LeftPathSpec, Settings.RightPathSpec);
  std::swap(Settings.LeftDrive, Settings.RightDrive);
  std::swap(LeftPanel, RightPanel);
  // The directory lists travel inside the panels, so their stale flags must change sides with
  // them.
  std::swap(LeftDirListStale, RightDirListStale);
  for (bool right : {false, true}) {
    RaiseWindow(WindowOf(right));
    const PanelGeometry& g = GeometryOf(right);
    ScrollRectUp(g.TextLeft, g.TextTop, static_cast<std::uint8_t>(g.TextRight + 1), g.TextBottom, 0, Attr(g.TextAttr));
  }
  // The focus follows its files: if the left list had it, that list is now on the right and the
  // right window becomes active.
  bool nowRight = !RightWindowActive;
  RaiseWindow(WindowOf(nowRight));
  ActivateSide(nowRight);
  SwitchPending = true;
  ClearTags();
}

// Changes just the letter passed in, and only on a true result; ApplyDriveChange makes the window
// follow.
bool ChangeDrive(char& drive) {
  // Places the box over the active window: columns 48 to 72 on the right, 8 to 32 on the left.
  std::uint8_t x = RightWindowActive ? 48 : 8;
  TextWindow* box = OpenBox(x, 7, static_cast<std::uint8_t>(x + 24), 13, 25, " Change Drive ");
  if (!box) return false;
  PutWinText(std::string("Active drive is ") + drive + ":", 2, 2, Attr(25));
  KeySet allowed = KeyRange('A', 'Z');
  allowed.set(27);
  std::uint8_t key = 0;
  AskKey("New Drive? ", static_cast<std::uint8_t>(box->InnerTop + 3), static_cast<std::uint8_t>(box->InnerLeft + 1),
         Attr(25), allowed, key);
  bool ok = false;
  if (key == 27) {
    ok = false;
  } else if (!DriveSelectable(key - 'A')) {
    // The letters that do work, so the user need not guess.
    std::string drives = "Drives:";
    for (int d = 0; d < 26; ++d)
      if (DriveSelectable(d)) drives += std::string(" ") + static_cast<char>('A' + d);
    ReportErrorWithNote(102, drives);
  } else {
    DosSearchRec rec;
    std::string root = std::string(1, static_cast<char>(key)) + ":\\*.*";
    // This search only probes the drive. Its result is ignored, and the outcome is taken from the
    // error code below.
    DosFindFirst(root, 0x3F, rec);
    std::uint16_t code = TakeErrorCode();
    // An error with a zero high byte is accepted: 0x0012, no more files, as on an empty disk,
    // passes, while 0x0200 is reported and leaves the drive unchanged.
    if (code != 0 && (code >> 8) != 0) {
      ReportError(code);
    } else {
      drive = static_cast<char>(key);
      ok = true;
    }
  }
  CloseBox(box);
  return ok;
}

void ApplyDriveChange(char drive) {
  bool right = RightWindowActive;
  // Drives count from 1 here, so 'C' gives 3; 0 would mean the current drive.
  std::string dir = DosCurDirOf(drive - 'A' + 1);
  PString<12>& mask = right ? Settings.RightMask : Settings.LeftMask;
  PathSpecOf(right) = WithBackslash(dir) + mask.Str();
  (right ? Settings.RightDrive : Settings.LeftDrive) = PathSpecOf(right).View().substr(0, 2);
  ReadWindow(right);
  ActiveCount = PanelOf(right).Count;
  if (!right) ClearTags();
  // A new drive, or the same removable one again, must be walked anew for its tree.
  SetDirListLoaded(right, false);
  DirectoryView = false;
  GotoEntry = 0;
  StatusNeedsRedraw = true;
}

// A which of 0 rereads both windows, 1 the right and 2 the left. The focus stays on the window
// read last, so 0 ends on the left.
void RefreshWindows(int which) {
  // The re-reads move the focus; the window that asked decides about the tags too.
  const bool askedFromLeft = !RightWindowActive;
  for (bool right : {true, false}) {
    if (which != 0 && which != (right ? 1 : 2)) continue;
    RaiseWindow(WindowOf(right));
    RightWindowActive = right;
    ClearTextArea();
    ReadWindow(right);
    PanelOf(right).SavedCursor = 0;
    // Comes after the read so that ActiveCount gets the new count, which limits the lines drawn
    // below.
    ActivateSide(right);
    ActiveList = PanelOf(right).Files;
    for (std::uint16_t row = 1; row <= PageLines() && row <= ActiveCount; ++row) {
      DrawPlainLine(row, static_cast<std::uint8_t>(row));
    }
  }
  // The tags are the left window's: a refresh asked there or ending there clears them, even
  // when the right window was read again last, so that no later tagging finds them mixed in.
  if (!Settings.KeepTags && (askedFromLeft || !RightWindowActive)) {
    // The left side is activated just for the clearing, then the side the refresh ended on gets
    // the focus back.
    const bool right = RightWindowActive;
    ActivateSide(false);
    ClearTags();
    ActivateSide(right);
  }
  StatusNeedsRedraw = true;
}

void RefreshActive() {
  if (OtherWindowRereadPending) {
    // The other window goes first because its redraw changes GotoEntry, which is set for the
    // active window at the end.
    OtherWindowRereadPending = false;
    RereadInactiveWindow();
  }
  if (!RightWindowActive) ClearTags();
  ReadWindow(RightWindowActive);
  ActiveCount = PanelOf(RightWindowActive).Count;
  GotoEntry = 0;
  StatusNeedsRedraw = true;
}

// Leaves the focus where it is and, unlike RefreshActive, does not call ClearTags.
void RereadLeft() {
  ReadWindow(false);
  if (!RightWindowActive) ActiveCount = LeftPanel.Count;
  CursorIndex = 1;
  GotoEntry = 0;
  StatusNeedsRedraw = true;
}

// The mask is held in the first mask slot, in the current mask and at the end of the path spec;
// all three must change together or the next read would use a different mask from the stored one.
void ResetMask() {
  bool right = RightWindowActive;
  MaskSlot& slot = (right ? Settings.RightMaskList : Settings.LeftMaskList)[0];
  slot.Mask = "*.*";
  slot.Enabled = 1;
  (right ? Settings.RightMask : Settings.LeftMask) = "*.*";
  PathSpecOf(right) = WithBackslash(DirectoryPart(PathSpecOf(right).View())) + "*.*";
  if (right) {
    // The right side is read and drawn at once by RefreshWindows, while the left side below is
    // read here and left to be redrawn.
    RefreshWindows(1);
    return;
  }
  ClearTags();
  ReadWindow(false);
  ActiveCount = LeftPanel.Count;
  GotoEntry = 0;
  StatusNeedsRedraw = true;
}

// Decided by the extension alone, in upper case, without opening the file.
bool IsArchiveEntry(const FileEntry& entry) {
  std::string ext = Extension(entry);
  return ext == "ARC" || ext == "ZIP" || ext == "PAK";
}

bool IsOtherArchiveEntry(const FileEntry& entry, bool right) {
  // The file test comes last, so known extensions and directories never reach it.
  return !IsArchiveEntry(entry) && (entry.Attr & 0x10) == 0 && IsOtherArchiveFile(EntryPath(entry, right));
}

bool IsAnyArchiveEntry(const FileEntry& entry, bool right) {
  return IsArchiveEntry(entry) || IsOtherArchiveEntry(entry, right);
}

// The side must be the one that lists the entry, as its path spec supplies the directory:
// C:\DOCS\*.TXT and A.ZIP give C:\DOCS\A.ZIP. A name without extension keeps a trailing dot.
std::string EntryPath(const FileEntry& entry, bool right) {
  return WithBackslash(DirectoryPart(PathSpecOf(right).View())) + EntryFileName(entry);
}

void SetOpenArchiveHook(OpenArchiveFunc hook) { OpenArchiveHook = hook; }

// The result is the archive handler's answer; the other paths return false, including after a
// program has run.
bool OpenEntry(const FileEntry& entry, EntryCommand command) {
  if (DirectoryView) return false;
  if (command == EntryCommand::Edit && Settings.EditorName.Empty()) return false;
  std::string path = EntryPath(entry, RightWindowActive);
  if (IsAnyArchiveEntry(entry, RightWindowActive)) return OpenArchiveHook(path);
  std::uint8_t* screen = nullptr;
  // If the screen cannot be saved the program is not started, since its output could not be
  // undone.
  if (!SaveRect(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows), true, screen))
    return false;
  CursorKept cursor;
  WindowCorners corners = ScreenWindow;
  std::uint8_t attr = CurrentAttr;
  // The window is widened first so that ClearWindow covers the whole screen.
  SetWindow(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows));
  CurrentAttr = StartupAttr;
  UseLineCursor();
  ClearWindow();
  // The program may change the current directory, so it is noted here and set again afterwards.
  std::string remembered = DosCurDirOf(0);
  std::string commandText = command == EntryCommand::Enter ? "LIST " + path : Settings.EditorName.Str() + " " + path;
  RunProgram(commandText);
  ScreenWindow = corners;
  UseNoCursor();
  DosChDir(remembered);
  CurrentAttr = attr;
  RestoreRect(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows), true, screen);
  cursor.Restore();
  UseNoCursor();
  UpdateScreen();
  return false;
}

void MarkKey(MarkCommand key) {
  if (DirectoryView || ActiveCount == 0) {
    // Del in the right window drops the hot archive even in the directory view or on an empty
    // list, where there is no file entry to act on.
    if (key == MarkCommand::Del && RightWindowActive && Settings.HotArchiveSet) {
      Settings.HotArchive = "";
      Settings.HotArchiveSet = 0;
      StatusNeedsRedraw = true;
    }
    return;
  }
  const FileEntry& e = ActiveList[CursorIndex - 1];
  if (key == MarkCommand::Ins && !RightWindowActive) {
    std::string name = EntryFileName(e);
    // Keeps the part before the first dot: REPORT.TXT gives REPORT. EntryFileName adds a dot to
    // every name, so one is found.
    ArchiveNameHint = name.substr(0, name.find('.'));
    Chime();
  } else if (key == MarkCommand::Ins && IsArchiveEntry(e)) {
    // The branch above took Ins in the left window, so the entry is in the right one and its path
    // is built from that side.
    Settings.HotArchive = EntryPath(e, true);
    Settings.HotArchiveSet = 1;
    StatusNeedsRedraw = true;
  } else if (key == MarkCommand::Del && RightWindowActive && Settings.HotArchiveSet) {
    Settings.HotArchive = "";
    Settings.HotArchiveSet = 0;
    StatusNeedsRedraw = true;
  }
}

// Waits for a key before returning, unless the box could not be opened. A kind outside 1 to 3
// shows the prompt without a message.
void ShowInformation(int kind) {
  static const char* const texts[] = {"", "Archive files have been updated.", "Scan complete and KSTRDIR.CAT updated.",
                                      "No files found that are newer."};
  TextWindow* box = OpenBox(15, 7, 65, 13, 22, " Information ");
  if (!box) return;
  if (kind >= 1 && kind <= 3) PutWinText(texts[kind], 2, 2, Attr(22));
  PutWinText("Any key continues....", 4, 2, Attr(22));
  UpdateScreen();
  ReadKeyCode();
  CloseBox(box);
}
