// The terminal's output over ncursesw: the cells as CP437 glyphs in the 16 PC colours, the
// cursor and its shape, resizing, and a terminal too small for the screen. A terminal that
// allows it is written directly, the changed cells as one block of bytes; any other through
// curses' own drawing.
//
// The screen sits at the terminal's top left: a larger terminal leaves blank space right and
// below rather than centring, so the screen starts where a child program's plain DOS screen
// starts and growing the window never moves what the user is looking at. A terminal one row
// short (80 x 24, the common default) shows video rows 2 to 25 while row 1 holds only the title
// (or nothing), and rows 1 to 24 while anything else is drawn there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

class TerminalOutput {
 public:
  explicit TerminalOutput(int out) : out_(out) {}

  // Curses' own stream on the terminal, flushed before bytes are written past it (null: none).
  void UseCursesStream(std::FILE* stream) { cursesOut_ = stream; }
  // Once curses is up: how the terminal takes text, and what its description offers.
  void Start(bool utf8, bool colour, bool sixteen);

  void Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor);
  // The cells last shown, again (after a resize).
  void Repaint();
  // True when the cells last shown do not fit the terminal: the screen cannot be seen.
  bool LastHidden() const { return lastCells_ != nullptr && Hidden(lastCols_, lastRows_); }
  // The terminal was a child program's: the next showing draws everything, the cursor too.
  void ForgetShown() {
    cursorVisibility_ = Unknown;
    full_ = true;
  }

  // Bytes to the terminal as they are, after whatever curses holds.
  void Write(std::string_view bytes);
  // The terminal's own cursor shape again (when it takes shape requests at all), and the
  // bytes for that.
  void RestoreCursorStyle();
  std::string CursorStyleRestoreBytes() const;

 private:
  // The PC's scan-line shapes as a terminal has them: from the top line (or the line below it)
  // a block; three or more lines (the line editor's insert mode) a bar; fewer (overwrite, and
  // the normal cursor) an underline. All blink, as the PC cursor does.
  enum CursorShape { NoCursor, Underline, Block, Bar };
  static constexpr int CursorStyles[] = {0, 3, 1, 5};  // DECSCUSR: blinking underline, block, bar
  static constexpr int Unknown = -1;
  static CursorShape ShapeOf(const CursorView& cursor);

  void ShowDirect(const ScreenCell* cells, int cols, int rows, const CursorView& cursor);
  void ChooseDirectOutput();
  const std::string& CursorAddress(int row, int col);
  const std::string& AttrSgr(std::uint8_t attr);
  static bool OnlyTitleOnRowOne(const ScreenCell* cells, int cols);
  bool Hidden(int cols, int rows) const;
  bool AllGlyphsSame() const;
  void KeepShownGlyphs();
  bool GlyphsSame(std::size_t first, int cols) const;
  void DrawCell(int r, int c, ScreenCell cell, const std::string& glyph);
  std::string CursorStyleBytes(int style) const;
  void ShowCursor(const CursorView& cursor, int cols, int rows);
  void ShowTooSmall(int cols, int rows);
  void TakeResize();

  int out_;
  std::FILE* cursesOut_ = nullptr;
  bool colour_ = false, sixteen_ = false, utf8_ = false;
  bool full_ = true, tooSmall_ = false;
  int cursorVisibility_ = Unknown;
  int top_ = 0;  // the first video row shown, 0-based
  CursorView shownCursor_{};
  bool direct_ = false;
  std::string clear_, cup_;
  std::string addresses_[MaxScreenCols * MaxScreenRows];
  std::string sgr_[256];
  bool sgrMade_[256] = {};
  std::string cursorStyle_;
  std::vector<ScreenCell> shown_;
  std::vector<std::string> glyphs_, shownGlyphs_;    // host texts: now, and as last shown
  bool glyphsAny_ = false, shownGlyphsAny_ = false;  // false: that list is all empty
  const ScreenCell* lastCells_ = nullptr;
  int lastCols_ = 0, lastRows_ = 0;
  CursorView lastCursor_{};
};
