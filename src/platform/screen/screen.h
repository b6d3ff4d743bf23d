// The text screen: video memory, the text window, the cursor, the writers, rectangles and frames.
//
// The screen is the PC colour text screen: ScreenCols x ScreenRows cells, row after row, each
// the CP437 character then its attribute byte (bits 0-3 foreground, 4-6 background, 7 blink).
// Everything draws into VideoRam; a presenter (the terminal, or the headless one of the tests)
// shows it whenever the program waits for a key or a delay, or when UpdateScreen is called.
// Positions are 1-based (column, row). Window-relative writers map attributes for monochrome
// screens; absolute writers do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

struct ScreenCell {
  std::uint8_t Char;
  std::uint8_t Attr;
};
static_assert(sizeof(ScreenCell) == 2);
static_assert(offsetof(ScreenCell, Attr) == 1);

// Room for the largest text screen the program takes (positions are bytes, hence 255 columns);
// the cells in use are the first ScreenCols x ScreenRows, at least 80 x 25, the terminal's size
// when it is larger. Cell (row, column) is VideoRam[(row - 1) * ScreenCols + (column - 1)].
constexpr int MinScreenCols = 80;
constexpr int MinScreenRows = 25;
constexpr int MaxScreenCols = 255;
constexpr int MaxScreenRows = 100;
extern ScreenCell VideoRam[MaxScreenCols * MaxScreenRows];

extern std::uint16_t ScreenCols;        // 80, or the terminal's width when wider
extern std::uint16_t ScreenRows;        // 25, or the terminal's height when taller
extern std::uint16_t VideoMode;         // low byte the BIOS mode (3 colour, 7 monochrome); bit 8 tall screen
extern std::uint8_t AdapterType;        // 0 MDA, 1 CGA, 2 MCGA, 3 EGA, 4 VGA, 5 Hercules InColor
extern std::uint8_t CurrentAttr;        // standard output, clearing and scrolling
extern std::uint8_t StartupScreenAttr;  // CurrentAttr as InitScreen found it, kept unchanged
extern bool RetraceWait;                // snow avoidance; no counterpart on a terminal, kept for the option
extern bool AttrMapping;                // MapAttr acts only when on
extern bool BiosScroll;                 // clearing and scrolling "through the BIOS" (same result either way)
extern bool ShadowDetect;               // ask for a multitasker's shadow buffer at DetectVideo (none here)

// The text window, 0-based as the screen layer holds it. In memory it is the two words
// upper-left and lower-right, column in the low byte and row in the high byte, the layout that
// windows keep in their state block; they save and restore it directly (without moving the
// cursor).
struct WindowCorners {
  std::uint8_t Left;
  std::uint8_t Top;
  std::uint8_t Right;
  std::uint8_t Bottom;
};
static_assert(sizeof(WindowCorners) == 4);
static_assert(offsetof(WindowCorners, Left) == 0 && offsetof(WindowCorners, Top) == 1);
static_assert(offsetof(WindowCorners, Right) == 2 && offsetof(WindowCorners, Bottom) == 3);
extern WindowCorners ScreenWindow;

// Six frame characters: upper-left, lower-left, upper-right, lower-right, horizontal, vertical.
struct FrameSet {
  std::uint8_t UpperLeft;
  std::uint8_t LowerLeft;
  std::uint8_t UpperRight;
  std::uint8_t LowerRight;
  std::uint8_t Horizontal;
  std::uint8_t Vertical;
};
static_assert(sizeof(FrameSet) == 6);
static_assert(offsetof(FrameSet, Horizontal) == 4 && offsetof(FrameSet, Vertical) == 5);
// Double horizontal, single vertical lines: the set in force at start-up.
constexpr FrameSet DefaultFrameSet{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
constexpr FrameSet SingleFrameSet{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
constexpr FrameSet DoubleFrameSet{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
extern FrameSet CurrentFrameSet;

// Start-up. InitScreen runs once before the program's main code: it starts the presenter (the
// terminal; tests install the headless one with platform/screen/headless.h; without a terminal,
// or on one without a terminfo description or cursor addressing, the program ends with a message
// and status 1), resets the keyboard, detects the display and takes
// CurrentAttr from the cell under the cursor. DetectVideo reports a colour VGA (mode 3), or mode
// 7 (monochrome attributes) on a terminal without colour, of the presenter's size (at least
// 80 x 25, at most the maximum); it makes the whole screen the text window and does not move the
// cursor.
void InitScreen();
void DetectVideo();
// True once when the presenter's size has changed since the screen size was last taken: the
// caller takes the new size (TakeScreenSize) and draws everything again.
bool ScreenSizeChanged();
void TakeScreenSize();

// Writing text. Texts are CP437 bytes; a text longer than the rest of its row continues at the
// start of the next row. An empty text writes nothing; the cursor does not move.
void PutText(std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr);
void PutWinText(std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr);
std::uint8_t MapAttr(std::uint8_t attr);

// Moves the cursor to the window-relative (column, row). A text longer than width is written
// whole at the cursor in longAttr; otherwise the variable is padded with blanks to width (at
// most 79 characters) and written at (column, row) in padAttr.
void PutField(std::uint8_t width, std::uint8_t padAttr, std::uint8_t column, std::uint8_t row, std::uint8_t longAttr,
              std::string& text);
template <std::size_t N>
void PutField(std::uint8_t width, std::uint8_t padAttr, std::uint8_t column, std::uint8_t row, std::uint8_t longAttr,
              PString<N>& text) {
  std::string value = text.Str();
  PutField(width, padAttr, column, row, longAttr, value);
  text = value;
}

// Rectangles (absolute corners) saved row by row, two bytes per cell: (X2-X1+1)*(Y2-Y1+1)*2.
// With allocate, the buffer comes from the DOS heap (false, nothing done, when the largest free
// block is too small); without, the buffer must be large enough. release frees it (GetMem size)
// and sets the variable to null.
std::uint32_t RectBytes(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
bool SaveRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, bool allocate, std::uint8_t*& buffer);
void RestoreRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, bool release,
                 std::uint8_t*& buffer);
// count cells between video memory and a buffer, or within video memory; overlapping is safe.
void MoveCells(const void* source, void* destination, std::uint16_t count);
// Address of cell (column, row) in VideoRam, for MoveCells.
ScreenCell* CellAt(std::uint8_t column, std::uint8_t row);

// Frames.
void SelectFrameSet(const FrameSet& frames);
void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t frameAttr,
               std::uint8_t titleAttr, std::string_view title);

// Text window, cursor position, lines.
void SetWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void ClearWindow();
void MoveCursor(std::uint8_t column, std::uint8_t row);   // window-relative; ignored outside it
void PlaceCursor(std::uint8_t column, std::uint8_t row);  // absolute, untested
std::uint8_t CursorColumn();
std::uint8_t CursorRow();
void InsertLine();
void DeleteLine();
// The video BIOS scroll functions on an absolute rectangle: lines 0, or more than its height,
// blanks it all; new lines are blanks in attr.
void ScrollRectUp(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t lines,
                  std::uint8_t attr);
void ScrollRectDown(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t lines,
                    std::uint8_t attr);

// Cursor shape in scan lines; a start line with bit 5 set hides the cursor.
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
void UseLineCursor();
void UseTallCursor();
void UseBlockCursor();
void UseNoCursor();
std::uint8_t CursorStartLine();
std::uint8_t CursorEndLine();
// position = row * 256 + column (absolute, 1-based); shape = start * 256 + end.
void SaveCursor(std::uint16_t& position, std::uint16_t& shape);
void RestoreCursor(std::uint16_t position, std::uint16_t shape);
// The cursor as it was, put back when the guard goes (an early return included) or at Restore.
class CursorKept {
 public:
  CursorKept() { SaveCursor(Position, Shape); }
  ~CursorKept() { Restore(); }
  CursorKept(const CursorKept&) = delete;
  CursorKept& operator=(const CursorKept&) = delete;
  void Restore() {
    if (Kept) RestoreCursor(Position, Shape);
    Kept = false;
  }

 private:
  std::uint16_t Position = 0, Shape = 0;
  bool Kept = true;
};

// The character writer the program's standard output goes through: at the cursor, inside the
// text window, in CurrentAttr, with CR, LF (scrolls on the bottom row), BS and BEL. After each
// write the Ctrl-Break flag is acted on as after ReadKeyChar. While the screen is suspended for
// a child program, the text also reaches the terminal itself (the "DOS screen").
void WriteConsoleChar(std::uint8_t ch);
void WriteConsoleText(std::string_view text);
void WriteConsoleLine(std::string_view text);  // text, CR, LF

// Row 1 as the title row: start-up marks it once drawn. A terminal one row short hides row 1
// while it shows exactly this (or, before the mark, nothing).
void MarkTitleRow();
bool TitleRowMarked();
const ScreenCell* TitleRowCells();

// Presentation. UpdateScreen shows the cells now (only changed cells reach the terminal).
// SuspendScreen hands the terminal to a child program (leaves full-screen mode, the terminal in
// its normal state, Ctrl-C for the child); ResumeScreen takes it back and repaints from the cells.
// ShutdownScreen restores the terminal; it also runs at exit and on fatal signals.
void UpdateScreen();
void SuspendScreen();
void ResumeScreen();
bool ScreenSuspended();
// While suspended, clears the terminal the child programs write on (the DOS screen).
void ClearConsoleScreen();
void ShutdownScreen();
