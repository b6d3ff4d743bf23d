#include "panels/panel_display.h"

#include <cstdio>

#include "core/archive_run.h"
#include "core/screen_layout.h"
#include "core/settings.h"
#include "platform/hook.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/host_text.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

std::uint8_t PanelRow = 1;
std::uint16_t CurrentPage = 1;
std::uint16_t PageCount = 0;
std::uint16_t GotoEntry = 0;
bool StatusNeedsRedraw = true;
bool TaggedOnlyView = false;

namespace {

// A window's text area lies inside its frame, one column left blank before the right side of
// the frame; the path line starts two columns in, the page label fourteen.
PanelGeometry GeometryIn(std::uint8_t frameLeft, std::uint8_t frameRight, const ScreenLayout& l, bool right) {
  PanelGeometry g{static_cast<std::uint8_t>(frameLeft + 1),
                  static_cast<std::uint8_t>(l.WindowTop + 1),
                  static_cast<std::uint8_t>(frameRight - 2),
                  static_cast<std::uint8_t>(l.WindowBottom - 1),
                  static_cast<std::uint8_t>(frameLeft + 2),
                  static_cast<std::uint8_t>(frameLeft + 14),
                  2,
                  5,
                  6,
                  7,
                  8};
  if (right) g = {g.TextLeft, g.TextTop, g.TextRight, g.TextBottom, g.PathColumn, g.PageColumn, 9, 10, 11, 12, 13};
  return g;
}

std::uint8_t PathRow() { return CurrentLayout().WindowTop; }
std::uint8_t PageRow() { return CurrentLayout().WindowBottom; }
constexpr std::uint8_t TagMarkChar = 4;       // the diamond
constexpr std::uint8_t FocusLostChar = 0xDB;  // full block
constexpr std::uint8_t PathLineChar = 0xCD;   // double horizontal line
constexpr std::size_t PathLineWidth = 33;
constexpr std::size_t DirNameWidth = 30;
constexpr const char* NoFilesText = "   No files in this directory.   ";
// The file time on the status panel's fifth row.
std::uint8_t FileTimeRow() { return static_cast<std::uint8_t>(CurrentLayout().StatusTop + 4); }
// The host's own name of the entry under the cursor, on the status panel's free row: columns 3
// to 41, left of the hot archive's half of the row.
std::uint8_t HostNameRow() { return static_cast<std::uint8_t>(CurrentLayout().StatusTop + 5); }
constexpr std::uint8_t HostNameColumn = 3;
constexpr int HostNameWidth = 39;
constexpr std::uint8_t HostNameAttr = 0x0F;
// The cut note's place on the bottom frame: past the widest page label, up to the corner.
constexpr std::uint8_t CutNoteOffset = 10;

Hook<void()> StatusDrawer{[] {}};

std::uint8_t Attr(std::uint8_t position) { return Settings.ColourAttrs[position]; }

std::string Part(const char* bytes, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += bytes[i] == 0 ? ' ' : bytes[i];
  return out;
}

// A folder listed among the files shows as one, not as a file of 0 bytes.
std::string SizeText(const FileEntry& e, std::uint64_t size) {
  if (e.Attr & 0x10) return PadStart("<DIR>", 9);
  return SizeInColumns(size, 9);
}

std::string TwoDigits(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

// A line and its trailing blank, cut where the window's frame begins: the frame must stay whole.
std::string WindowLine(const std::string& line) {
  const PanelGeometry& g = ActiveGeometry();
  std::size_t room = static_cast<std::size_t>(g.TextRight + 1 - g.TextLeft);  // from column 2 to the frame
  return (line + " ").substr(0, room);
}

Panel& ActivePanelState() { return RightWindowActive ? RightPanel : LeftPanel; }

// A folder's "." and ".." are no names of their own; a name the host cannot give shows as DOS has it.
std::string HostNameOf(const FileEntry& entry) {
  const std::string dosName = EntryFileName(entry);
  if (dosName.empty() || dosName[0] == '.') return dosName;
  const PString<79>& spec = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
  std::string host;
  if (DosToHostPath(WithBackslash(DirectoryPart(spec.View())) + dosName, host, true) != 0) return dosName;
  return host.substr(host.rfind('/') + 1);
}

std::string CursorHostName() {
  if (DirectoryView || ActiveCount == 0 || CursorIndex < 1 || CursorIndex > ActiveCount || !ActiveList) return {};
  return HostNameOf(ActiveList[CursorIndex - 1]);
}

// A window wide enough for a name column of WideNameCells or more shows its files by their host
// names in a column as wide as the window holds, the date, size and archive mark after it as
// on an 80-column screen; a narrower one shows the 8.3 names.
constexpr int WideNameCells = 24;
constexpr std::size_t DosNameCells = 13;  // the leading blank and the 8.3 name (8, a blank, 3)
constexpr int CellsBesideName = 22;       // the leading blank, date, size, archive mark and the blank before the frame

// The name column's cells, 0 where the windows show 8.3 names: the same in both windows, as
// the left one (never the wider on an odd width) holds it.
int HostNameCells() {
  if (DirectoryView) return 0;
  const PanelGeometry& g = GeometryOf(false);
  const int cells = g.TextRight + 1 - g.TextLeft - CellsBesideName;
  return cells >= WideNameCells ? cells : 0;
}

// A window's line of an entry; in a wide window with the host name it shows in its name column.
struct EntryLine {
  std::string Text;
  std::string HostName;  // UTF-8, put over the name column's cells
  int NameCells = 0;     // 0: the line shows the 8.3 name
};

EntryLine FileLineOf(std::uint16_t entry) {
  const FileEntry& e = ActiveList[entry - 1];
  EntryLine line{FormatFileLine(e), {}, HostNameCells()};
  if (line.NameCells == 0) return line;
  line.HostName = HostNameOf(e);
  std::string name = HostTextCp437(line.HostName);
  const auto cells = static_cast<std::size_t>(line.NameCells);
  if (name.size() > cells) name = name.substr(0, cells - 1) + HostTextCutMark;
  line.Text = " " + PadEnd(name, cells) + line.Text.substr(DosNameCells);
  return line;
}

// Line k of the active window: a directory name, or a file line.
EntryLine LineOf(std::uint16_t entry) {
  return DirectoryView ? EntryLine{ActiveLineText(entry), {}, 0} : FileLineOf(entry);
}

// The line from column on, cut at the frame; a host name goes over its name column's cells.
void PutEntryLine(const EntryLine& line, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  PutText(WindowLine(line.Text), row, column, attr);
  if (line.NameCells > 0) PutHostText(line.HostName, row, static_cast<std::uint8_t>(column + 1), line.NameCells, attr);
}

// Line of entry k drawn on row r in the window's text attribute, with the tag column.
void DrawLine(std::uint16_t entry, std::uint8_t row) {
  const PanelGeometry& g = ActiveGeometry();
  Settings.ColourAttrs[3] = Settings.ColourAttrs[2];
  PutEntryLine(LineOf(entry), static_cast<std::uint8_t>(g.TextTop + row - 1), static_cast<std::uint8_t>(g.TextLeft + 1),
               Attr(g.TextAttr));
  if (!RightWindowActive && !DirectoryView) {
    bool tagged = TagFlags && TagFlags[entry - 1] != 0;
    PutText(std::string(1, tagged ? static_cast<char>(TagMarkChar) : ' '),
            static_cast<std::uint8_t>(g.TextTop + row - 1), g.TextLeft, Attr(0));
  }
}

void DrawPathLines() {
  PutText(PathLineText(Settings.LeftPathSpec.View()), PathRow(), GeometryOf(false).PathColumn,
          Attr(GeometryOf(false).TitleAttr));
  PutText(PathLineText(Settings.RightPathSpec.View()), PathRow(), GeometryOf(true).PathColumn,
          Attr(GeometryOf(true).TitleAttr));
}

// The frame line under the label comes back first, up to the cut note's place: a shorter
// number after a longer one leaves no blank in the frame.
void DrawPageLabel() {
  const PanelGeometry& g = ActiveGeometry();
  PutText(std::string(CutNoteOffset, static_cast<char>(PathLineChar)), PageRow(), g.PageColumn, Attr(g.FrameAttr));
  PutText(" Page " + NumToText(CurrentPage) + " ", PageRow(), g.PageColumn, Attr(g.FrameAttr));
}

// A window whose list stopped at the file limit says so on its bottom frame, for as long as
// the list stays cut, with the setting that lets the rest in: the whole note right of the page
// label where the frame has room for it, otherwise the setting left of the label and the
// count right of it. Otherwise the frame line is whole.
void DrawCutNotes() {
  for (bool right : {false, true}) {
    const PanelGeometry& g = GeometryOf(right);
    const Panel& panel = right ? RightPanel : LeftPanel;
    const bool shown = panel.Cut && !(DirectoryView && right == RightWindowActive);
    const auto column = static_cast<std::uint8_t>(g.PageColumn + CutNoteOffset);
    // Right of the label up to the corner, and from the corner up to one frame character
    // before the label; each note begins and ends with a blank.
    const int frameEnd = g.TextRight + 1;
    const std::size_t room = frameEnd >= column ? std::size_t(frameEnd - column + 1) : 0;
    const auto left = static_cast<std::uint8_t>(g.PathColumn - 1);
    const std::size_t leftRoom = std::size_t(g.PageColumn - 1 - left);
    const auto line = [](std::size_t width) { return std::string(width, static_cast<char>(PathLineChar)); };
    PutText(line(room), PageRow(), column, Attr(g.FrameAttr));
    PutText(line(leftRoom), PageRow(), left, Attr(g.FrameAttr));
    if (!shown) continue;
    const std::string limit = NumToText(Settings.FileLimitInUse);
    const std::string whole = " Cut at " + limit + ": raise the File limit ";
    if (whole.size() <= room) {
      PutText(whole, PageRow(), column, Attr(g.FrameAttr));
      continue;
    }
    PutText(std::string(" File limit ").substr(0, leftRoom), PageRow(), left, Attr(g.FrameAttr));
    for (const std::string& count : {" Cut at " + limit + " ", " Cut: " + limit + " ", std::string(" Cut ")}) {
      if (count.size() > room) continue;
      PutText(count, PageRow(), column, Attr(g.FrameAttr));
      break;
    }
  }
}

void DrawFileTime() {
  PutText("File Time  = ", FileTimeRow(), 3, 0x0E);
  std::uint16_t time = 0;
  if (!DirectoryView && ActiveCount > 0 && CursorIndex >= 1 && CursorIndex <= ActiveCount)
    time = ActiveList[CursorIndex - 1].Time;
  PutText(FileTimeText(time), FileTimeRow(), 16, 0x0F);
}

void DrawHostName() {
  PutText(std::string(HostNameWidth, ' '), HostNameRow(), HostNameColumn, HostNameAttr);
  PutHostText(CursorHostName(), HostNameRow(), HostNameColumn, HostNameWidth, HostNameAttr);
}

void RememberCursor() {
  Panel& p = ActivePanelState();
  if (DirectoryView)
    p.DirSavedCursor = CursorIndex;
  else
    p.SavedCursor = CursorIndex;
}

}  // namespace

const PanelGeometry& GeometryOf(bool right) {
  static PanelGeometry geometries[2];
  const ScreenLayout& l = CurrentLayout();
  geometries[0] = GeometryIn(l.LeftLeft, l.LeftRight, l, false);
  geometries[1] = GeometryIn(l.RightLeft, l.RightRight, l, true);
  return geometries[right ? 1 : 0];
}
const PanelGeometry& ActiveGeometry() { return GeometryOf(RightWindowActive); }

void SetStatusPanelDrawer(StatusPanelFunc drawer) { StatusDrawer = drawer; }
// The flag is cleared after the drawer has run, so a redraw asked for from inside the drawer is
// dropped.
void DrawStatusPanelNow() {
  StatusDrawer();
  StatusNeedsRedraw = false;
}

std::string FormatFileLine(const FileEntry& e) { return FormatFileLine(e, EntrySize(e)); }

std::string FormatFileLine(const FileEntry& e, std::uint64_t size) {
  int month = (e.Date >> 5) & 0x0F;
  int day = e.Date & 0x1F;
  int year = (80 + (e.Date >> 9)) % 100;  // two digits: 2026 shows as 26
  // A size wider than its 9 columns drops its separators (or counts in K) before it moves the
  // archive mark.
  std::string line = " " + Part(e.Name, 8) + " " + Part(e.Ext, 3) + " " + TwoDigits(month) + "/" + TwoDigits(day) +
                     "/" + TwoDigits(year) + " " + SizeText(e, size);
  line += (e.Attr & 0x20) ? '*' : ' ';
  return line;
}

std::string ActiveLineText(std::uint16_t entry) {
  if (DirectoryView) {
    const std::uint8_t* slot = ActivePanelState().DirList + (entry - 1) * DirSlotSize;
    std::string name(reinterpret_cast<const char*>(slot + 1), slot[0] < DirSlotSize ? slot[0] : DirSlotSize - 1);
    // A deep path keeps its end, where the paths of one branch differ.
    const PanelGeometry& g = ActiveGeometry();
    return PadEnd(CutInMiddle(name, static_cast<std::size_t>(g.TextRight + 1 - g.TextLeft)), DirNameWidth);
  }
  return FileLineOf(entry).Text;
}

std::string PathLineText(std::string_view pathSpec) {
  // Starts from a full frame line and overwrites its front: a 10-character spec leaves 23 line
  // characters, and a spec over 33 loses its end. The fixed length lets a shorter path cover a
  // longer one.
  std::string line(PathLineWidth, static_cast<char>(PathLineChar));
  line.replace(0, std::min(pathSpec.size(), PathLineWidth), pathSpec.substr(0, PathLineWidth));
  return line;
}

std::string FileTimeText(std::uint16_t packedTime) {
  int hour = packedTime >> 11;
  int minute = (packedTime >> 5) & 0x3F;
  int second = (packedTime & 0x1F) * 2;
  // Only hours above 12 are reduced, so noon stays 12 and hour 0 stays 00. Seconds are stored
  // halved: 0x68A5 holds 13, 5 and 5 and gives 01:05:10 p.m.
  int shown = hour > 12 ? hour - 12 : hour;
  return TwoDigits(shown) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) + (hour < 12 ? " a.m" : " p.m.");
}

void ClearTextArea() {
  const PanelGeometry& g = ActiveGeometry();
  ScrollRectUp(g.TextLeft, g.TextTop, static_cast<std::uint8_t>(g.TextRight + 1), g.TextBottom, 0, Attr(g.TextAttr));
}

void ClearTagsOnScreen() {
  ArchiveNameHint = "";
  const PanelGeometry& g = GeometryOf(false);
  for (std::uint8_t row = 0; row < PageLines(); ++row)
    PutText(" ", static_cast<std::uint8_t>(g.TextTop + row), g.TextLeft, Attr(g.TextAttr));
}

void DrawWindow() {
  PageCount = PageCountOf(ActiveCount);
  std::uint16_t start = 0;  // entries before the first one drawn
  if (GotoEntry != 0) {
    std::uint16_t t = GotoEntry;
    start = static_cast<std::uint16_t>(t % PageLines() == 0 ? t - PageLines() : t - t % PageLines());
    if (PageOf(static_cast<std::uint16_t>(start + 1)) == PageCount && start + 1 > PageLines()) ClearTextArea();
  }
  std::uint16_t row = 1;
  for (; row <= PageLines() && start + row <= ActiveCount; ++row)
    DrawLine(static_cast<std::uint16_t>(start + row), static_cast<std::uint8_t>(row));
  // Rows below the last entry are blanked: after a re-read to fewer entries they would
  // still show entries the list no longer has.
  if (row <= PageLines()) {
    const PanelGeometry& g = ActiveGeometry();
    ScrollRectUp(g.TextLeft, static_cast<std::uint8_t>(g.TextTop + row - 1), static_cast<std::uint8_t>(g.TextRight + 1),
                 g.TextBottom, 0, Attr(g.TextAttr));
  }
  CursorIndex = static_cast<std::uint16_t>(start + 1);
  PanelRow = 1;
  if (GotoEntry != 0) {
    CursorIndex = GotoEntry;
    PanelRow = static_cast<std::uint8_t>(GotoEntry % PageLines() == 0 ? PageLines() : GotoEntry % PageLines());
    GotoEntry = 0;
  }
  if (StatusNeedsRedraw) DrawStatusPanelNow();
  RefreshCursor();
}

void RefreshCursor() {
  CurrentPage = ActiveCount == 0 ? 1 : PageOf(CursorIndex);
  PageCount = PageCountOf(ActiveCount);
  DrawPathLines();
  DrawPageLabel();
  DrawCutNotes();
  DrawCursorBar();
  RememberCursor();
  if (StatusNeedsRedraw) DrawStatusPanelNow();
  DrawFileTime();
  DrawHostName();
  UpdateScreen();
}

void DrawPlainLine(std::uint16_t entry, std::uint8_t row) { DrawLine(entry, row); }

void DrawPlainCursorLine() {
  if (ActiveCount == 0 || CursorIndex < 1 || CursorIndex > ActiveCount) return;
  DrawLine(CursorIndex, PanelRow);
}

void DrawCursorBar() {
  const PanelGeometry& g = ActiveGeometry();
  std::uint8_t row = static_cast<std::uint8_t>(g.TextTop + PanelRow - 1);
  if (RightWindowActive) PutText(" ", row, g.TextLeft, Attr(g.TextAttr));
  EntryLine line{NoFilesText, {}, 0};
  if (ActiveCount > 0) line = LineOf(CursorIndex);
  if (ActiveCount == 0) row = g.TextTop;
  PutEntryLine(line, row, static_cast<std::uint8_t>(g.TextLeft + 1), Attr(g.BarAttr));
}

void DrawFocusLostMarker() {
  const PanelGeometry& g = ActiveGeometry();
  if (ActiveCount == 0 || CursorIndex < 1 || CursorIndex > ActiveCount) return;
  EntryLine line = LineOf(CursorIndex);
  std::string text = WindowLine(line.Text);
  text.back() = static_cast<char>(FocusLostChar);
  const auto row = static_cast<std::uint8_t>(g.TextTop + PanelRow - 1);
  PutText(std::string(1, static_cast<char>(FocusLostChar)) + text, row, g.TextLeft, Attr(g.MarkerAttr));
  if (line.NameCells > 0)
    PutHostText(line.HostName, row, static_cast<std::uint8_t>(g.TextLeft + 2), line.NameCells, Attr(g.MarkerAttr));
}

void MoveListCursor(std::uint8_t scan) {
  if (ActiveCount == 0) return;
  DrawPlainCursorLine();
  ListPosition pos{CursorIndex, PanelRow};
  bool pageMove = scan == ScanHome || scan == ScanEnd || scan == ScanPgUp || scan == ScanPgDn;
  std::uint16_t oldPage = PageOf(CursorIndex);
  const PanelGeometry& g = ActiveGeometry();
  switch (MoveListPosition(scan, ActiveCount, pos)) {
    case ListRedraw::Nothing: break;
    case ListRedraw::Row:
      CursorIndex = pos.Entry;
      PanelRow = pos.Row;
      break;
    case ListRedraw::ScrollUp:
      ScrollRectUp(g.TextLeft, g.TextTop, static_cast<std::uint8_t>(g.TextRight + 1), g.TextBottom, 1,
                   Attr(g.TextAttr));
      CursorIndex = pos.Entry;
      PanelRow = PageLines();
      DrawLine(CursorIndex, PanelRow);
      break;
    case ListRedraw::ScrollDown:
      ScrollRectDown(g.TextLeft, g.TextTop, static_cast<std::uint8_t>(g.TextRight + 1), g.TextBottom, 1,
                     Attr(g.TextAttr));
      CursorIndex = pos.Entry;
      PanelRow = 1;
      DrawLine(CursorIndex, PanelRow);
      break;
    case ListRedraw::Page:
      if (DirectoryView && pageMove && PageOf(pos.Entry) != oldPage) ClearTextArea();
      GotoEntry = pos.Entry;
      DrawWindow();
      return;
  }
  RefreshCursor();
}

bool JumpToLetter(char typed) {
  char c = ToUpper(std::string(1, typed))[0];
  bool accepted = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
  if (!accepted || ActiveCount <= 1) return false;
  for (std::uint16_t k = 2; k <= ActiveCount; ++k) {
    char first = DirectoryView ? (ActiveLineText(k).size() > 3 ? ActiveLineText(k)[3] : 0) : ActiveList[k - 1].Name[0];
    if (first != c) continue;
    if (PageOf(k) != PageOf(CursorIndex)) {
      GotoEntry = k;
      DrawWindow();
      return true;
    }
    DrawPlainCursorLine();
    CursorIndex = k;
    PanelRow = static_cast<std::uint8_t>((k - 1) % PageLines() + 1);
    RefreshCursor();
    return false;
  }
  return false;
}
