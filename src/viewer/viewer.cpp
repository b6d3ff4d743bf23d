#include "viewer/viewer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "archive/archive_directory.h"
#include "viewer/listing_printout.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/other_directory.h"
#include "viewer/viewer_members.h"
#include "archivers/member_names.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "core/list_cursor.h"
#include "core/screen_layout.h"
#include "core/program_state.h"
#include "platform/dos_errors.h"
#include "platform/host/dos.h"
#include "platform/run_program.h"
#include "codepage/cp437.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/host_text.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "ui/mouse.h"
#include "ui/windows.h"

bool SearchViewing = false;
bool SearchStop = false;

namespace {

// Colour positions of the settings' attribute table.
constexpr std::uint8_t TextColour = 25;
constexpr std::uint8_t FrameColour = 26;
constexpr std::uint8_t TitleColour = 27;
constexpr std::uint8_t BarColour = 12;

constexpr std::uint8_t WindowLeft = 6, WindowTop = 3, WindowRight = 75;
// The bottom frame on the row of the directory windows' own: a page holds as many lines as theirs.
std::uint8_t WindowBottom() { return CurrentLayout().WindowBottom; }
constexpr char TagMark = 4;  // a small diamond
constexpr const char* BarTail = "  ";

// The mouse is parked at (40, 12); leaving this box counts as a cursor key.
constexpr std::uint8_t ParkColumn = 40, ParkRow = 12;
constexpr std::uint8_t BoxLeft = 35, BoxRight = 45, BoxTop = 9, BoxBottom = 15;

enum class Action : std::uint8_t {
  None,
  Move,
  Toggle,
  Tag,
  Untag,
  TagAll,
  ClearTags,
  ClearAndResort,
  Print,
  Show,
  Close,
  NextHit,
  Exit,
};

struct KeyRule {
  std::uint8_t Scan;
  std::uint8_t Modifier;  // ShiftCtrl, ShiftAlt, or 0 for the plain key
  Action What;
};

// Ctrl and Alt forms first: their letter keys share scan codes with the plain letters.
constexpr KeyRule KeyRules[] = {
    {ScanT, ShiftCtrl, Action::TagAll},
    {ScanU, ShiftCtrl, Action::ClearTags},
    {ScanP, ShiftCtrl, Action::Print},
    {ScanT, ShiftAlt, Action::ClearAndResort},
    {ScanX, ShiftAlt, Action::Exit},
    {ScanUp, 0, Action::Move},
    {ScanDown, 0, Action::Move},
    {ScanPgUp, 0, Action::Move},
    {ScanPgDn, 0, Action::Move},
    {ScanHome, 0, Action::Move},
    {ScanEnd, 0, Action::Move},
    {ScanSpace, 0, Action::Toggle},
    {0x0D, 0, Action::Tag},
    {ScanGreyPlus, 0, Action::Tag},  // "=" / "+" key
    {0x0C, 0, Action::Untag},
    {ScanGreyMinus, 0, Action::Untag},  // "-" key
    {ScanF6, 0, Action::TagAll},
    {ScanF8, 0, Action::TagAll},
    {ScanF7, 0, Action::ClearTags},
    {ScanF9, 0, Action::ClearTags},
    {ScanF5, 0, Action::Print},
    {ScanEnter, 0, Action::Show},
    {ScanEsc, 0, Action::Close},
    {ScanF1, 0, Action::NextHit},
};

struct ViewerKey {
  std::uint8_t Scan = 0;
  std::uint8_t Char = 0;
  std::uint8_t Shift = 0;
};

struct Viewer {
  std::string Path;
  std::uint16_t Count = 0;
  bool TaggingAllowed = false;
  ListPosition Pos;
  TextWindow* Window = nullptr;
  // The bottom frame line between the corners as the window opened (the cut notice on it,
  // if any): put back under each member's whole name.
  std::vector<ScreenCell> BottomLine;
};

std::uint8_t Colour(std::uint8_t position) { return Settings.ColourAttrs[position]; }

bool Tagged(std::uint16_t k) { return MemberTable.Tags[k - 1] != 0; }

std::string MarkOf(std::uint16_t k) { return std::string(1, Tagged(k) ? TagMark : ' '); }

std::uint8_t RowOfMember(std::uint16_t k) { return static_cast<std::uint8_t>((k - 1) % PageLines() + 1); }

// The line in the text colour; the two blanks after it wipe what a bar left there.
void DrawMemberLine(std::uint16_t k, std::uint8_t row) {
  PutWinText(MarkOf(k), row, 1, Colour(TextColour));
  PutWinText(FormatMemberLine(k) + BarTail, row, 2, Colour(TextColour));
}

void DrawBar(const Viewer& v) {
  PutWinText(MarkOf(v.Pos.Entry), v.Pos.Row, 1, Colour(TextColour));
  PutWinText(FormatMemberLine(v.Pos.Entry) + BarTail, v.Pos.Row, 2, Colour(BarColour));
}

constexpr std::uint8_t WholeNameColumn = WindowLeft + 2;
constexpr int WholeNameWidth = WindowRight - WindowLeft - 5;  // a frame cell and a blank each side

void KeepBottomLine(Viewer& v) {
  const ScreenCell* first = CellAt(WindowLeft + 1, WindowBottom());
  v.BottomLine.assign(first, first + (WindowRight - WindowLeft - 1));
}

// The member under the bar by its whole name on the bottom frame, when its column cannot
// show it whole (a longer name, a path, characters the screen's code page lacks).
void DrawWholeName(const Viewer& v) {
  if (v.BottomLine.empty()) return;
  std::copy(v.BottomLine.begin(), v.BottomLine.end(), CellAt(WindowLeft + 1, WindowBottom()));
  if (!MemberTable.IsZip) return;
  const std::string whole = MemberShownNameUtf8(v.Pos.Entry);
  std::string column;
  for (unsigned char code : ZipDisplayName(ZipMemberName(v.Pos.Entry).View())) AppendUtf8(column, Cp437ToUnicode[code]);
  if (column == whole) return;
  const std::uint8_t attr = v.Window->TitleAttr;
  PutText(" ", WindowBottom(), WholeNameColumn, attr);
  const int used = PutHostText(whole, WindowBottom(), WholeNameColumn + 1, WholeNameWidth, attr);
  PutText(" ", WindowBottom(), static_cast<std::uint8_t>(WholeNameColumn + 1 + used), attr);
}

// The page holding member s, s current on its row; 0 draws the first page from member 1.
void DrawPage(Viewer& v, std::uint16_t s) {
  std::uint16_t pages = PageCountOf(v.Count);
  std::uint16_t page = s == 0 ? 1 : PageOf(s);
  v.Pos = s == 0 ? ListPosition{1, 1} : ListPosition{s, RowOfMember(s)};
  if (page == pages && pages > 1) ClearWindow();
  std::uint16_t first = FirstEntryOfPage(page);
  for (std::uint16_t row = 1; row <= PageLines() && first + row - 1 <= v.Count; ++row)
    DrawMemberLine(static_cast<std::uint16_t>(first + row - 1), static_cast<std::uint8_t>(row));
}

void ScrollInside(const Viewer& v, bool up) {
  const TextWindow& w = *v.Window;
  if (up)
    ScrollRectUp(w.InnerLeft, w.InnerTop, w.InnerRight, w.InnerBottom, 1, w.TextAttr);
  else
    ScrollRectDown(w.InnerLeft, w.InnerTop, w.InnerRight, w.InnerBottom, 1, w.TextAttr);
}

void Move(Viewer& v, std::uint8_t scan) {
  DrawMemberLine(v.Pos.Entry, v.Pos.Row);
  switch (MoveListPosition(scan, v.Count, v.Pos)) {
    case ListRedraw::Nothing:
    case ListRedraw::Row: break;
    case ListRedraw::ScrollUp:
      ScrollInside(v, true);
      DrawMemberLine(v.Pos.Entry, v.Pos.Row);
      break;
    case ListRedraw::ScrollDown:
      ScrollInside(v, false);
      DrawMemberLine(v.Pos.Entry, v.Pos.Row);
      break;
    case ListRedraw::Page: DrawPage(v, v.Pos.Entry); break;
  }
}

void SetTag(const Viewer& v, bool tag) {
  std::uint8_t& flag = MemberTable.Tags[v.Pos.Entry - 1];
  if ((flag != 0) == tag) return;
  flag = tag ? 1 : 0;
  ArchiveRun.TaggedCount = static_cast<std::uint16_t>(tag ? ArchiveRun.TaggedCount + 1 : ArchiveRun.TaggedCount - 1);
  DrawMemberLine(v.Pos.Entry, v.Pos.Row);
}

void ClearAllTags(const Viewer& v) {
  std::memset(MemberTable.Tags, 0, v.Count);
  ArchiveRun.TaggedCount = 0;
}

// Where Enter writes a member out before LIST pages it: beside the response file.
constexpr const char* ViewFileName = "KSTRVIEW.$!$";
constexpr const char* ReturnPrompt = "Press any key to return to Kestrelon....";

std::string WorkFile(const char* name) {
  if (ResponseFile.Empty()) FixResponseFilePath();
  return WithBackslash(DirectoryPart(ResponseFile.View())) + name;
}

// The whole line reaches the command processor: a command its 127 characters would cut is
// never run cut.
bool CommandFits(const std::string& command) { return command.size() <= CommandLineLimit; }

bool WriteNameList(const std::string& path, const std::string& name) {
  std::uint16_t handle = 0;
  if (DosCreate(path, 0, handle) != 0) return false;
  const std::string line = name + "\r\n";
  std::size_t done = 0;
  const bool written = DosWrite(handle, line.data(), line.size(), done) == 0 && done == line.size();
  DosClose(handle);
  return written;
}

// Tells on the DOS screen why nothing was shown; the key wait follows.
void SayOnDosScreen(const std::string& text) {
  WriteConsoleLine("");
  WriteConsoleLine(text);
}

// Runs a member's command on the DOS screen, the name written to the list file first when the
// command reads it from there; false, with the reason said, when the command could not run.
bool RunMemberCommand(const std::string& command, bool useList, const std::string& listFile, const std::string& name,
                      int& exitCode) {
  exitCode = 0;
  if (!CommandFits(command)) {
    SayOnDosScreen("The command for this member is longer than a DOS command line.");
    return false;
  }
  if (useList && !WriteNameList(listFile, name)) {
    TakeErrorCode();
    SayOnDosScreen("Cannot write " + listFile + ".");
    return false;
  }
  const std::int16_t started = RunProgram(command, exitCode);
  if (started != 0) {
    SayOnDosScreen("Cannot start the command processor (error " + NumToText(started) + ").");
    return false;
  }
  return true;
}

// Nothing was shown: what the archiver or the run said stays on the DOS screen until a key.
void AwaitKeyUnlessShown(bool shown) {
  if (shown) return;
  WriteConsoleLine("");
  WriteConsoleText(ReturnPrompt);
  ReadKeyCode();
}

// A member of another format's archive goes straight from our program's standard output into
// LIST, never through a file: a member may be far larger than the disk has room for. The
// program's messages go to its error output, on the DOS screen.
// A name the command line cannot carry as one plain word (a pipe sign, a quote, a blank...)
// reaches the program in the response file.
void StreamMember(const Viewer& v, const std::string& name) {
  const std::string listFile = ResponseFile.Str();
  const std::string tail = " | LIST.COM /S";
  const bool plain = NameSafeOnCommandLine(name) && !NameNeedsListFile(name);
  std::string show = plain ? MemberPrintCommand(OtherFormatsSystem, v.Path, name) + tail : std::string();
  const bool useList = !plain || !CommandFits(show);
  // A folder holds no data to show.
  const bool folder = !name.empty() && name.back() == '/';
  // Our extractor reads its list file's lines as names alone: only a line break would split one.
  if (folder || !NameFitsListFile(name) || !MemberNameWhole(v.Pos.Entry)) {
    Alarm();
    return;
  }
  if (useList) show = MemberPrintCommand(OtherFormatsSystem, v.Path, "@" + listFile) + tail;
  CursorKept cursor;
  const WindowCorners window = ScreenWindow;
  DosScreen dosScreen(true, true);
  int exitCode = 0;
  AwaitKeyUnlessShown(RunMemberCommand(show, useList, listFile, name, exitCode) && exitCode == 0);
  if (useList) DosDelete(listFile);
  TakeErrorCode();
  dosScreen.Restore();
  ScreenWindow = window;
  cursor.Restore();
  UseNoCursor();
}

// The member through the archive system's print command into a file, and that file through LIST
// only when the archiver succeeded: a failing archiver's message stays on the DOS screen until
// a key. A name that a blank would split, or that would make the line too long, goes in the
// response file.
void ShowMember(const Viewer& v) {
  const std::string name = MemberName(v.Pos.Entry);
  // Showing changes nothing in the archive, so the program of its own kind shows it whatever
  // system is active; the active one may not even read this kind.
  const std::uint8_t system = MemberTable.IsOther ? OtherFormatsSystem : OwnArchiveSystem(v.Path);
  if (MemberTable.IsOther) {
    StreamMember(v, name);
    return;
  }
  const std::string direct = MemberViewCommand(system, v.Path, v.Pos.Entry);
  const std::string viewFile = WorkFile(ViewFileName);
  const std::string listFile = ResponseFile.Str();
  const std::string redirect = " > " + viewFile;
  std::string print = direct + redirect;
  const bool useList = NameNeedsListFile(name) || !CommandFits(print);
  if (direct.empty() || !MemberNameWhole(v.Pos.Entry) || (useList && !MemberNameFitsResponseFile(name))) {
    // A name that would turn the command line into something else.
    Alarm();
    return;
  }
  if (useList) print = MemberPrintCommand(system, v.Path, "@" + listFile) + redirect;

  CursorKept cursor;
  const WindowCorners window = ScreenWindow;
  // The plain DOS screen the archivers run on, cleared, as for every archiver call.
  DosScreen dosScreen(true, true);

  int exitCode = 0;
  const bool shown = RunMemberCommand(print, useList, listFile, name, exitCode) && exitCode == 0;
  if (shown) RunProgram("LIST.COM /S < " + viewFile);
  AwaitKeyUnlessShown(shown);
  DosDelete(viewFile);
  if (useList) DosDelete(listFile);
  TakeErrorCode();  // a file that was never made is no error to show

  dosScreen.Restore();
  ScreenWindow = window;  // the viewer's text area, cursor left as saved
  cursor.Restore();
  UseNoCursor();
}

// Buttons are keys; a pointer pushed out of the box is a cursor key (the last rule that holds
// wins, so a diagonal push is Home or End). Left and right together do nothing.
ViewerKey KeyOfMouse(std::uint16_t buttons, std::uint8_t column, std::uint8_t row) {
  struct ButtonKey {
    std::uint16_t Buttons;
    std::uint8_t Scan, Char;
    bool NeedsThree;
  };
  static const ButtonKey buttonKeys[] = {
      {MouseLeft, ScanEnter, 13, false},
      {MouseRight, ScanEsc, 27, false},
      {MouseMiddle, ScanSpace, ' ', true},
      {MouseLeft | MouseMiddle, ScanHome, 0, true},
      {MouseRight | MouseMiddle, ScanEnd, 0, true},
  };
  if (buttons != 0) {
    if (ThreeButtons && buttons == (MouseLeft | MouseRight | MouseMiddle)) ExitProgram();
    for (const ButtonKey& b : buttonKeys)
      if (b.Buttons == buttons && (!b.NeedsThree || ThreeButtons)) return {b.Scan, b.Char, 0};
    return {};
  }
  ViewerKey key;
  if (row > BoxBottom) key = {ScanDown, 0, 0};
  if (row < BoxTop) key = {ScanUp, 0, 0};
  if (column > BoxRight) key = {ScanHome, 0, 0};
  if (column < BoxLeft) key = {ScanEnd, 0, 0};
  return key;
}

ViewerKey ReadKeyboard() {
  std::uint16_t scan = 0, ch = 0, shift = 0;
  ReadKeyWithShift(scan, ch, shift);
  return {static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(shift)};
}

ViewerKey WaitForKey() {
  if (!Settings.MousePresent) return ReadKeyboard();
  PlaceMousePointer(ParkColumn, ParkRow);
  SetMouseSpeed(24, 8);
  for (;;) {
    if (KeyWaiting()) return ReadKeyboard();
    std::uint8_t column = ParkColumn, row = ParkRow;
    std::uint16_t buttons = ReadMouse(column, row);
    if (buttons != 0 || column < BoxLeft || column > BoxRight || row < BoxTop || row > BoxBottom)
      return KeyOfMouse(buttons, column, row);
  }
}

Action ActionOf(const ViewerKey& key) {
  bool ctrl = key.Shift & ShiftCtrl, alt = key.Shift & ShiftAlt;
  for (const KeyRule& rule : KeyRules) {
    if (rule.Scan != key.Scan) continue;
    if ((rule.Modifier == ShiftCtrl && !ctrl) || (rule.Modifier == ShiftAlt && !alt)) continue;
    return rule.What;
  }
  return Action::None;
}

// Letters (either case) and the digits 0 to 7 jump to the first member that begins with them.
bool SearchCharacter(std::uint8_t ch, char& first) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  first = static_cast<char>(ch);
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '7');
}

// One key's work; false when the viewer closes.
bool Act(Viewer& v, const ViewerKey& key) {
  switch (ActionOf(key)) {
    case Action::Move: Move(v, key.Scan); return true;
    case Action::Toggle:
      if (v.TaggingAllowed) SetTag(v, !Tagged(v.Pos.Entry));
      Move(v, ScanDown);
      return true;
    case Action::Tag:
      if (v.TaggingAllowed) SetTag(v, true);
      Move(v, ScanDown);
      return true;
    case Action::Untag:
      if (v.TaggingAllowed) SetTag(v, false);
      Move(v, ScanDown);
      return true;
    case Action::TagAll:
      if (!v.TaggingAllowed) return true;
      std::memset(MemberTable.Tags, 1, v.Count);
      ArchiveRun.TaggedCount = v.Count;
      DrawPage(v, v.Pos.Entry);
      return true;
    case Action::ClearTags:
      if (ArchiveRun.TaggedCount == 0) return true;
      ClearAllTags(v);
      DrawPage(v, v.Pos.Entry);
      return true;
    case Action::ClearAndResort:
      if (ArchiveRun.TaggedCount == 0) return true;
      ClearAllTags(v);
      if (!SearchViewing) SortMembers(v.Count);
      DrawPage(v, 0);
      return true;
    case Action::Print: PrintArchiveListing(v.Path, v.Count); return true;
    case Action::Show: ShowMember(v); return true;
    case Action::Close:
      if (SearchViewing) SearchStop = true;
      return false;
    case Action::NextHit: return !SearchViewing;
    case Action::Exit: ExitProgram();
    case Action::None: break;
  }
  char first = 0;
  if (key.Shift & (ShiftCtrl | ShiftAlt) || !SearchCharacter(key.Char, first)) return true;
  std::uint16_t k = FirstMemberStartingWith(first, v.Count);
  DrawPage(v, k != 0 ? k : v.Pos.Entry);
  return true;
}

bool OpenViewerWindow(Viewer& v) {
  if (!CreateWindow(v.Window, WindowLeft, WindowTop, WindowRight, WindowBottom(), true, true, false, Colour(TextColour),
                    Colour(FrameColour), Colour(TitleColour), " " + v.Path + " "))
    return false;
  if (OpenWindow(v.Window)) return true;
  FreeWindow(v.Window);
  v.Window = nullptr;
  return false;
}

// Said once on the bottom frame when the reader stopped at the member limit, with the setting
// that lets the rest in (from the next start).
void ShowCutNotice(const Viewer& v) {
  const std::string text = " List cut at " + NumToText(v.Count) + " members: raise the Archive file limit (" +
                           NumToText(MemberTable.Limit) + ") ";
  const int width = WindowRight - WindowLeft - 1;
  const int column = WindowLeft + 1 + (width - int(text.size())) / 2;
  PutText(text, WindowBottom(), static_cast<std::uint8_t>(column), v.Window->FrameAttr);
}

// What the reader of the other formats found wrong, in printable ASCII.
std::string ShownDamage() {
  std::string found = MemberTable.OtherDamage;
  for (char& c : found)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return found;
}

// An archive of another format whose listing ended at damage says so on the bottom frame, with
// what the reader found, so that a cut-off list is not taken for the whole archive.
void ShowDamageNotice(const Viewer& v) {
  const int width = WindowRight - WindowLeft - 1;
  const std::string found = ShownDamage();
  std::string text = " Damaged after member " + NumToText(v.Count) + ": " + found;
  if (int(text.size()) > width - 3) text = text.substr(0, std::size_t(width - 4)) + ".";
  text += " ";
  const int column = WindowLeft + 1 + (width - int(text.size())) / 2;
  PutText(text, WindowBottom(), static_cast<std::uint8_t>(column), v.Window->FrameAttr);
}

// The bottom frame says, until the first key, that the active system cannot extract from the
// archive: the tags would reach an archiver that fails on it. True when it said so.
bool ShowExtractNotice(const Viewer& v) {
  static const char* const systemNames[] = {"PKPAK", "PKZIP", "PAK", "ARCA", "ARC"};
  static const char* const kindNames[] = {"", "a ZIP", "a PAK", "", "an ARC"};
  const std::uint8_t system = Settings.ArchiveSystem;
  // With no system chosen the command bar already says so.
  // Our own program extracts the other formats whatever system is active.
  if (MemberTable.IsOther || system >= std::size(systemNames) || SystemExtracts(system, v.Path)) return false;
  const std::string text = " " + std::string(systemNames[system]) + " cannot extract from " +
                           kindNames[OwnArchiveSystem(v.Path)] + " archive ";
  const int width = WindowRight - WindowLeft - 1;
  std::vector<ScreenCell> line(width, v.BottomLine.front());  // the plain frame, no cut notice
  std::copy(line.begin(), line.end(), CellAt(WindowLeft + 1, WindowBottom()));
  const int column = WindowLeft + 1 + (width - int(text.size())) / 2;
  PutText(text, WindowBottom(), static_cast<std::uint8_t>(column), v.Window->FrameAttr);
  return true;
}

// An archive with nothing to list says why, and the viewer closes after a key: one damaged
// before its first member says so, not that it is empty.
void ShowNothingToList(const Viewer& v, std::int16_t count) {
  std::string kind = ToUpper(FileNamePart(v.Path));
  const std::size_t dot = kind.rfind('.');
  kind = dot == std::string::npos ? "" : kind.substr(dot + 1);
  const bool vowel = !kind.empty() && std::string_view("AEIOU").find(kind[0]) != std::string_view::npos;
  const bool damaged = count >= 0 && MemberTable.IsOther && !MemberTable.OtherDamage.empty();
  std::string text = count < 0 ? "This file is not " + std::string(vowel ? "an " : "a ") + kind + " archive."
                     : damaged ? "The archive is damaged: " + ShownDamage()
                               : "The archive holds no members.";
  const std::size_t room = static_cast<std::size_t>(std::max(WindowRight - WindowLeft - 3, 10));
  if (text.size() > room) text = text.substr(0, room - 1) + ".";
  PutWinText(text, 2, 2, Colour(TextColour));
  PutWinText("Any key continues....", 4, 2, Colour(TextColour));
  UpdateScreen();
  ReadKeyCode();
}

void CloseViewerWindow(Viewer& v) {
  CloseWindow();
  FreeWindow(v.Window);
  v.Window = nullptr;
}

}  // namespace

void ViewArchive(const std::string& archivePath, std::uint16_t startMember, std::int16_t memberCount,
                 bool taggingAllowed) {
  // Tags left from an earlier archive must never reach the extract drivers with this one.
  ArchiveRun.TaggedCount = 0;
  ArchiveRun.MemberCount = memberCount > 0 ? static_cast<std::uint16_t>(memberCount) : 0;
  Viewer v;
  v.Path = archivePath;
  v.Count = ArchiveRun.MemberCount;
  v.TaggingAllowed = taggingAllowed && !RightWindowActive;
  if (!OpenViewerWindow(v)) return;
  if (v.Count == 0) {
    ShowNothingToList(v, memberCount);
    CloseViewerWindow(v);
    return;
  }
  std::memset(MemberTable.Tags, 0, v.Count);
  if (!SearchViewing) SortMembers(v.Count);
  if (MemberTable.Cut)
    ShowCutNotice(v);
  else if (MemberTable.IsOther && !MemberTable.OtherDamage.empty())
    ShowDamageNotice(v);
  KeepBottomLine(v);
  DrawPage(v, startMember <= v.Count ? startMember : 0);
  bool notice = ShowExtractNotice(v);
  for (;;) {
    DrawBar(v);
    if (!notice) DrawWholeName(v);
    notice = false;
    UpdateScreen();
    if (!Act(v, WaitForKey())) break;
  }
  CloseViewerWindow(v);
  UpdateScreen();
}
