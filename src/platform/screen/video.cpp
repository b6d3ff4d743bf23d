// Video memory and everything that writes it: text, rectangles, frames, the text window, the
// cursor, scrolling and the standard-output character writer.
#include "platform/screen/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/heap.h"
#include "platform/screen/host_text.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/presenter.h"

// Holds the screen as cells of character and attribute, packed row after row at the current width,
// and carries out the drawing, scrolling and console output that change them. Callers count
// columns and rows from 1, while ScreenWindow and the cursor are kept from 0 and absolute, so many
// calls shift by one on the way in or out. The presenter is asked for size, colour, bell and
// input. InitScreen sets the shared state before the rest is used, and TakeScreenSize repacks the
// cells when the size changes.
ScreenCell VideoRam[MaxScreenCols * MaxScreenRows];
std::uint16_t ScreenCols = 80;
std::uint16_t ScreenRows = 25;
std::uint16_t VideoMode = 3;
std::uint8_t AdapterType = 4;
std::uint8_t CurrentAttr = 0x07;
std::uint8_t StartupScreenAttr = 0x07;
bool RetraceWait = false;
bool AttrMapping = true;
bool BiosScroll = true;
bool ShadowDetect = false;
WindowCorners ScreenWindow{0, 0, 79, 24};
FrameSet CurrentFrameSet = DefaultFrameSet;

namespace {

int CursorX = 0, CursorY = 0;  // 0-based, absolute
std::uint8_t ShapeStart = 6, ShapeEnd = 7;

// Colour nibble to monochrome: black, underline, then normal, then bright.
constexpr std::uint8_t MonoMap[16] = {0x00, 0x01, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
                                      0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x0F};

// Counts the cells in use, which may be fewer than VideoRam holds.
int CellCount() { return ScreenCols * ScreenRows; }

// Consecutive cells from index on: a text runs on into the next row, and stops at the screen's end.
void WriteCells(std::string_view text, int index, std::uint8_t attr) {
  int limit = CellCount();
  for (char ch : text) {
    if (index >= limit) break;
    // A negative index is passed over but still counted, so a text that starts before the first
    // cell shows its later characters in their right places: "AB" from index -1 puts only B, in
    // cell 0.
    if (index >= 0) VideoRam[index] = {static_cast<std::uint8_t>(ch), attr};
    ++index;
  }
}

// At 80 columns, column 5 of row 2 is 1 * 80 + 4 = cell 84. Nothing is checked here, so callers
// that write through the index test the corners first or leave the limits to WriteCells.
int IndexOf(int column, int row) { return (row - 1) * ScreenCols + (column - 1); }

// Also refuses corners in the wrong order. CopyRow and BlankRow have no limits of their own and
// rely on this test in the scroll routines.
bool InsideScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x1 <= x2 && y1 <= y2 && x2 <= ScreenCols && y2 <= ScreenRows;
}

std::uint8_t ModeByte() { return static_cast<std::uint8_t>(VideoMode & 0xFF); }

void BlankRow(int row, int x1, int x2, std::uint8_t attr) {
  for (int c = x1; c <= x2; ++c) VideoRam[IndexOf(c, row)] = {' ', attr};
}

void CopyRow(int fromRow, int toRow, int x1, int x2) {
  std::memmove(&VideoRam[IndexOf(x1, toRow)], &VideoRam[IndexOf(x1, fromRow)],
               static_cast<std::size_t>(x2 - x1 + 1) * sizeof(ScreenCell));
}

// The column stays as it is; only a carriage return brings it back. On the window's last row the
// window scrolls and the cursor stays. On other rows it moves down, even outside the window, but
// not past the screen's last row.
void LineFeed() {
  if (CursorY == ScreenWindow.Bottom) {
    ScrollRectUp(static_cast<std::uint8_t>(ScreenWindow.Left + 1), static_cast<std::uint8_t>(ScreenWindow.Top + 1),
                 static_cast<std::uint8_t>(ScreenWindow.Right + 1), static_cast<std::uint8_t>(ScreenWindow.Bottom + 1),
                 1, CurrentAttr);
  } else if (CursorY < ScreenRows - 1) {
    ++CursorY;
  }
}

void PutConsoleChar(std::uint8_t ch) {
  switch (ch) {
    case 13: CursorX = ScreenWindow.Left; return;
    case 10: LineFeed(); return;
    case 8:
      // Backspace only moves the cursor; the cell keeps its character.
      if (CursorX > ScreenWindow.Left) --CursorX;
      return;
    case 7:
      ActivePresenter().Bell();  // the teletype's bell sounds whatever the settings say
      return;
    default: break;
  }
  // PlaceCursor accepts positions off the screen, so the cursor is tested before it becomes an
  // index.
  if (CursorX >= 0 && CursorY >= 0 && CursorX < ScreenCols && CursorY < ScreenRows)
    VideoRam[CursorY * ScreenCols + CursorX] = {ch, CurrentAttr};
  // The wrap comes right after the last column is written, not with the next character, so a
  // character in the window's lower right corner scrolls the window at once.
  ++CursorX;
  if (CursorX > ScreenWindow.Right) {
    CursorX = ScreenWindow.Left;
    LineFeed();
  }
}

}  // namespace

namespace {

// The screen size for the presenter's: 80 x 25 at least (a terminal one row short shows it
// without its title row), the largest video memory holds at most.
void ScreenSizeFor(int cols, int rows, std::uint16_t& screenCols, std::uint16_t& screenRows) {
  screenCols = static_cast<std::uint16_t>(std::clamp(cols, MinScreenCols, MaxScreenCols));
  screenRows = static_cast<std::uint16_t>(std::clamp(rows, MinScreenRows, MaxScreenRows));
}

}  // namespace

// Compares sizes after clamping, so a terminal that changes while staying below the minimum or
// above the maximum reports no change.
bool ScreenSizeChanged() {
  int cols = 0, rows = 0;
  ActivePresenter().Size(cols, rows);
  std::uint16_t wantCols = 0, wantRows = 0;
  ScreenSizeFor(cols, rows, wantCols, wantRows);
  return wantCols != ScreenCols || wantRows != ScreenRows;
}

// The cells keep their places by (column, row); what falls outside the new size is dropped,
// what is new is blank. The caller draws everything again.
void TakeScreenSize() {
  int cols = 0, rows = 0;
  ActivePresenter().Size(cols, rows);
  std::uint16_t newCols = 0, newRows = 0;
  ScreenSizeFor(cols, rows, newCols, newRows);
  // A new width moves the start of every row but the first, so writing in place could overwrite
  // cells not yet read. The copy is taken while CellCount still answers for the old size.
  std::vector<ScreenCell> old(VideoRam, VideoRam + CellCount());
  const int oldCols = ScreenCols, oldRows = ScreenRows;
  ScreenCols = newCols;
  ScreenRows = newRows;
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenCols; ++c)
      VideoRam[r * ScreenCols + c] =
          r < oldRows && c < oldCols ? old[static_cast<std::size_t>(r) * oldCols + c] : ScreenCell{' ', 0x07};
  // A smaller screen could leave the old window partly outside, so the window becomes the whole
  // screen and the cursor is pulled in to the last column and row.
  ScreenWindow = {0, 0, static_cast<std::uint8_t>(ScreenCols - 1), static_cast<std::uint8_t>(ScreenRows - 1)};
  CursorX = std::min<int>(CursorX, ScreenCols - 1);
  CursorY = std::min<int>(CursorY, ScreenRows - 1);
}

// Takes the size without moving any cells, unlike TakeScreenSize, so it suits a screen that is
// blank or about to be drawn afresh.
void DetectVideo() {
  bool colour = ActivePresenter().Colour();
  VideoMode = colour ? 3 : 7;
  int cols = 0, rows = 0;
  ActivePresenter().Size(cols, rows);
  ScreenSizeFor(cols, rows, ScreenCols, ScreenRows);
  AdapterType = colour ? 4 : 0;
  RetraceWait = AdapterType == 1;
  ScreenWindow = {0, 0, static_cast<std::uint8_t>(ScreenCols - 1), static_cast<std::uint8_t>(ScreenRows - 1)};
}

namespace {

ScreenCell TitleRow[MaxScreenCols];
bool TitleMarked = false;

}  // namespace

void MarkTitleRow() {
  // Only the first ScreenCols cells are copied; cells of TitleRow beyond them keep what they held.
  std::memcpy(TitleRow, VideoRam, ScreenCols * sizeof(ScreenCell));
  TitleMarked = true;
}

bool TitleRowMarked() { return TitleMarked; }
const ScreenCell* TitleRowCells() { return TitleRow; }

void InitScreen() {
  TitleMarked = false;
  ClearHostTexts();
  BreakCheck = true;
  ResetKeyboard();
  ScreenCols = 80;
  // Blanks all of video memory and not just the cells in use, because DetectVideo picks the size
  // only afterwards.
  for (ScreenCell& cell : VideoRam) cell = {' ', 0x07};
  CursorX = CursorY = 0;
  DetectVideo();
  // The mask drops the blink bit. The cells were just blanked with 0x07, so that is the attribute
  // taken.
  CurrentAttr = static_cast<std::uint8_t>(VideoRam[0].Attr & 0x7F);
  StartupScreenAttr = CurrentAttr;
  CurrentFrameSet = DefaultFrameSet;
  AttrMapping = true;
  BiosScroll = true;
  ShadowDetect = false;
  // Comes after DetectVideo, since the shape chosen depends on VideoMode.
  UseLineCursor();
}

void PutText(std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  WriteCells(text, IndexOf(column, row), attr);
}

void PutWinText(std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  // The window's corner counts from 0 and column from 1, so their sum counts from 1 as IndexOf
  // expects: with Left 10, column 1 is screen column 11. The text is not cut at the window's right
  // edge. Unlike PutText, this maps the attribute.
  WriteCells(text, IndexOf(ScreenWindow.Left + column, ScreenWindow.Top + row), MapAttr(attr));
}

// Both halves go through MonoMap in modes 0, 2 and 7. Mode 7 then leaves just black on black,
// reverse, or a foreground on black. 0x1F becomes foreground 0x0F on background 1, which is
// dropped, giving 0x0F; 0x3F has its background mapped to 7 and so gives 0x70.
std::uint8_t MapAttr(std::uint8_t attr) {
  if (!AttrMapping) return attr;
  std::uint8_t fg = attr & 0x0F;
  std::uint8_t bg = attr >> 4;
  std::uint8_t mode = ModeByte();
  if (mode == 0 || mode == 2 || mode == 7) {
    fg = MonoMap[fg];
    bg = MonoMap[bg];
  }
  if (mode == 7) {
    bg &= 7;
    if (!(fg == 0 && bg == 0)) {
      if (fg == 0 || bg == 7) {
        fg = 0;
        bg = 7;
      } else {
        bg = 0;
      }
    }
  }
  auto result = static_cast<std::uint8_t>(bg * 16 + fg);
  // The mask on the background took the blink bit away, so it is put back from the attribute
  // passed in.
  if (mode == 7) result |= attr & 0x80;
  return result;
}

// A text longer than width is drawn whole at the cursor in longAttr, not mapped. Otherwise the
// caller's own string is resized with blanks to width, 79 at most, and drawn in padAttr.
// MoveCursor ignores a place outside the window, in which case the long text appears where the
// cursor already was.
void PutField(std::uint8_t width, std::uint8_t padAttr, std::uint8_t column, std::uint8_t row, std::uint8_t longAttr,
              std::string& text) {
  MoveCursor(column, row);
  if (text.size() > width) {
    PutText(text, CursorRow(), CursorColumn(), longAttr);
    return;
  }
  text.resize(std::min<std::size_t>(width, 79), ' ');
  PutWinText(text, row, column, padAttr);
}

// Two bytes for each cell: columns 1 to 10 of rows 1 to 3 need 10 * 3 * 2 = 60. Corners in the
// wrong order give 0, which SaveRect takes as a refusal.
std::uint32_t RectBytes(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  if (x2 < x1 || y2 < y1) return 0;
  return static_cast<std::uint32_t>(x2 - x1 + 1) * static_cast<std::uint32_t>(y2 - y1 + 1) * 2;
}

// With allocate the block comes from the heap and is the caller's, to be given back through
// RestoreRect with release. Without it, buffer must already hold RectBytes bytes. A false answer
// means nothing was copied.
bool SaveRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, bool allocate,
              std::uint8_t*& buffer) {
  std::uint32_t size = RectBytes(x1, y1, x2, y2);
  if (size == 0 || !InsideScreen(x1, y1, x2, y2)) return false;
  if (allocate) {
    if (MaxAvail() < size) return false;
    buffer = static_cast<std::uint8_t*>(GetMem(size));
    if (buffer == nullptr) return false;
  }
  if (buffer == nullptr) return false;
  int width = x2 - x1 + 1;
  std::uint8_t* out = buffer;
  // Rows are packed in the buffer without gaps, so it advances by the rectangle's width while the
  // screen side advances by ScreenCols.
  for (int row = y1; row <= y2; ++row, out += width * 2)
    MoveCells(&VideoRam[IndexOf(x1, row)], out, static_cast<std::uint16_t>(width));
  return true;
}

// Needs the same corners as the SaveRect that filled the buffer, as both the row length and the
// size given to FreeMem are worked out from them again.
void RestoreRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, bool release,
                 std::uint8_t*& buffer) {
  if (buffer == nullptr) return;
  std::uint32_t size = RectBytes(x1, y1, x2, y2);
  // A rectangle that no longer fits, for instance after the screen shrank, is not drawn, but its
  // buffer is still released below.
  if (size != 0 && InsideScreen(x1, y1, x2, y2)) {
    int width = x2 - x1 + 1;
    const std::uint8_t* in = buffer;
    for (int row = y1; row <= y2; ++row, in += width * 2)
      MoveCells(in, &VideoRam[IndexOf(x1, row)], static_cast<std::uint16_t>(width));
  }
  if (release) {
    FreeMem(buffer, size);
    buffer = nullptr;
  }
}

void MoveCells(const void* source, void* destination, std::uint16_t count) {
  // The count is in cells, not bytes, and source and destination may overlap.
  std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(ScreenCell));
}

// Nothing is checked, so column and row must lie on the screen. After a change of width the same
// pointer stands for another place.
ScreenCell* CellAt(std::uint8_t column, std::uint8_t row) { return &VideoRam[IndexOf(column, row)]; }

void SelectFrameSet(const FrameSet& frames) { CurrentFrameSet = frames; }

void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t frameAttr,
               std::uint8_t titleAttr, std::string_view title) {
  int width = x2 - x1 + 1;
  // A width below 2 leaves no room between the corners, yet both are still drawn, since line
  // always holds at least two characters.
  int inner = std::max(width - 2, 0);
  const FrameSet& f = CurrentFrameSet;
  std::string line;
  line.reserve(static_cast<std::size_t>(inner) + 2);
  line += static_cast<char>(f.UpperLeft);
  line.append(static_cast<std::size_t>(inner), static_cast<char>(f.Horizontal));
  line += static_cast<char>(f.UpperRight);
  PutText(line, y1, x1, frameAttr);
  std::string vertical(1, static_cast<char>(f.Vertical));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    PutText(vertical, static_cast<std::uint8_t>(row), x1, frameAttr);
    PutText(vertical, static_cast<std::uint8_t>(row), x2, frameAttr);
  }
  // The top line is used again with its corners exchanged. What lies inside the frame is left as
  // it was.
  line.front() = static_cast<char>(f.LowerLeft);
  line.back() = static_cast<char>(f.LowerRight);
  PutText(line, y2, x1, frameAttr);
  if (!title.empty()) {
    // Cut to the space between the corners, so that a long title cannot overwrite them.
    if (static_cast<int>(title.size()) > inner) title = title.substr(0, static_cast<std::size_t>(inner));
    // An odd blank goes to the right: for columns 10 to 29 and a title of 5, (20 - 5) / 2 = 7 puts
    // it at column 17, with 7 cells before it and 8 after.
    PutText(title, y1, static_cast<std::uint8_t>(x1 + (width - static_cast<int>(title.size())) / 2), titleAttr);
  }
}

void SetWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  // Refused corners leave both the window and the cursor as they were.
  if (!InsideScreen(x1, y1, x2, y2)) return;
  ScreenWindow = {static_cast<std::uint8_t>(x1 - 1), static_cast<std::uint8_t>(y1 - 1),
                  static_cast<std::uint8_t>(x2 - 1), static_cast<std::uint8_t>(y2 - 1)};
  CursorX = x1 - 1;
  CursorY = y1 - 1;
}

void ClearWindow() {
  const WindowCorners& w = ScreenWindow;
  // A line count of 0 makes ScrollRectUp blank the whole rectangle.
  ScrollRectUp(static_cast<std::uint8_t>(w.Left + 1), static_cast<std::uint8_t>(w.Top + 1),
               static_cast<std::uint8_t>(w.Right + 1), static_cast<std::uint8_t>(w.Bottom + 1), 0, CurrentAttr);
  CursorX = w.Left;
  CursorY = w.Top;
}

// Relative to the window, and a place outside it leaves the cursor where it was. PlaceCursor takes
// screen coordinates and tests nothing.
void MoveCursor(std::uint8_t column, std::uint8_t row) {
  if (column < 1 || row < 1) return;
  int x = ScreenWindow.Left + column - 1;
  int y = ScreenWindow.Top + row - 1;
  if (x > ScreenWindow.Right || y > ScreenWindow.Bottom) return;
  CursorX = x;
  CursorY = y;
}

void PlaceCursor(std::uint8_t column, std::uint8_t row) {
  CursorX = column - 1;
  CursorY = row - 1;
}

std::uint8_t CursorColumn() { return static_cast<std::uint8_t>(CursorX + 1); }
std::uint8_t CursorRow() { return static_cast<std::uint8_t>(CursorY + 1); }

// Rows from the cursor's to the window's bottom move down and the last is lost; rows above the
// cursor stay. DeleteLine does the reverse over the same rows.
void InsertLine() {
  if (CursorY < ScreenWindow.Top || CursorY > ScreenWindow.Bottom) return;
  ScrollRectDown(static_cast<std::uint8_t>(ScreenWindow.Left + 1), static_cast<std::uint8_t>(CursorY + 1),
                 static_cast<std::uint8_t>(ScreenWindow.Right + 1), static_cast<std::uint8_t>(ScreenWindow.Bottom + 1),
                 1, CurrentAttr);
}

void DeleteLine() {
  if (CursorY < ScreenWindow.Top || CursorY > ScreenWindow.Bottom) return;
  ScrollRectUp(static_cast<std::uint8_t>(ScreenWindow.Left + 1), static_cast<std::uint8_t>(CursorY + 1),
               static_cast<std::uint8_t>(ScreenWindow.Right + 1), static_cast<std::uint8_t>(ScreenWindow.Bottom + 1), 1,
               CurrentAttr);
}

// With rows 5 to 10 and 2 lines, rows 7 to 10 move to 5 to 8, and 9 and 10 are blanked. A count of
// 0 or more than the height blanks everything.
void ScrollRectUp(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t lines,
                  std::uint8_t attr) {
  if (!InsideScreen(x1, y1, x2, y2)) return;
  int height = y2 - y1 + 1;
  int n = lines == 0 || lines > height ? height : lines;
  // Goes from the top down, so that each row is read before another is copied over it;
  // ScrollRectDown goes from the bottom up for the same reason.
  for (int row = y1; row <= y2 - n; ++row) CopyRow(row + n, row, x1, x2);
  for (int row = y2 - n + 1; row <= y2; ++row) BlankRow(row, x1, x2, attr);
  // The host texts are shifted along with the cells, negative for up.
  ScrollHostTexts(x1, y1, x2, y2, -n);
}

void ScrollRectDown(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t lines,
                    std::uint8_t attr) {
  if (!InsideScreen(x1, y1, x2, y2)) return;
  int height = y2 - y1 + 1;
  int n = lines == 0 || lines > height ? height : lines;
  for (int row = y2; row >= y1 + n; --row) CopyRow(row - n, row, x1, x2);
  for (int row = y1; row < y1 + n; ++row) BlankRow(row, x1, x2, attr);
  ScrollHostTexts(x1, y1, x2, y2, n);
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  ShapeStart = startLine;
  ShapeEnd = endLine;
}

namespace {

struct CursorShapes {
  std::uint8_t TallStart, TallEnd, MonoStart, MonoEnd, Start, End;
};

void UseShape(const CursorShapes& s) {
  std::uint16_t keepRows = ScreenRows;
  bool colour = ActivePresenter().Colour();  // re-read the mode: steps 1 and 2 of DetectVideo
  // Bit 0x100 is kept from the old mode because it selects the tall pair of lines below; the
  // presenter only decides between 3 and 7.
  VideoMode = static_cast<std::uint16_t>((colour ? 3 : 7) | (VideoMode & 0x100));
  ScreenRows = keepRows;
  if (VideoMode & 0x100)
    SetCursorShape(s.TallStart, s.TallEnd);
  else if (ModeByte() == 7)
    SetCursorShape(s.MonoStart, s.MonoEnd);
  else
    SetCursorShape(s.Start, s.End);
}

}  // namespace

void UseLineCursor() { UseShape({5, 7, 11, 12, 6, 7}); }
void UseTallCursor() { UseShape({3, 7, 9, 12, 5, 7}); }
void UseBlockCursor() { UseShape({0, 7, 0, 12, 0, 7}); }
void UseNoCursor() { SetCursorShape(32, 0); }
std::uint8_t CursorStartLine() { return ShapeStart; }
std::uint8_t CursorEndLine() { return ShapeEnd; }

void SaveCursor(std::uint16_t& position, std::uint16_t& shape) {
  // Row in the high byte and column in the low one: row 3, column 10 is 3 * 256 + 10 = 778. The
  // shape is packed the same way, start line high.
  position = static_cast<std::uint16_t>(CursorRow() * 256 + CursorColumn());
  shape = static_cast<std::uint16_t>(ShapeStart * 256 + ShapeEnd);
}

void RestoreCursor(std::uint16_t position, std::uint16_t shape) {
  SetCursorShape(static_cast<std::uint8_t>(shape >> 8), static_cast<std::uint8_t>(shape & 0xFF));
  // Goes through PlaceCursor, so a saved position comes back even if the window has changed since.
  PlaceCursor(static_cast<std::uint8_t>(position & 0xFF), static_cast<std::uint8_t>(position >> 8));
}

void WriteConsoleChar(std::uint8_t ch) {
  char c = static_cast<char>(ch);
  WriteConsoleText(std::string_view(&c, 1));
}

// The cells are written even while the screen is suspended, so video memory holds the text as well
// as the terminal. The break is acted on last, once the whole text is out.
void WriteConsoleText(std::string_view text) {
  for (char ch : text) PutConsoleChar(static_cast<std::uint8_t>(ch));
  if (ScreenSuspended()) {
    ActivePresenter().ConsoleText(text);
  } else {
    ActivePresenter().PollInput(0);  // a Ctrl-Break typed meanwhile is seen here, as its interrupt would be
  }
  ActOnBreak();
}

void WriteConsoleLine(std::string_view text) {
  std::string line(text);
  // Both characters are needed, as a line feed alone keeps the column.
  line += "\r\n";
  WriteConsoleText(line);
}

CursorView CurrentCursorView() { return CursorView{CursorX + 1, CursorY + 1, ShapeStart, ShapeEnd}; }
