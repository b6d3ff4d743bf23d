// The terminal's output: the cells drawn by curses, or written directly.
#include "platform/screen/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include "codepage/cp437.h"
#include "platform/screen/host_text.h"
#include "platform/screen/terminal_signals.h"
#include "platform/screen/terminfo.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses numbers.
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Box drawing where the terminal has no UTF-8: its line-drawing set, which has single lines only.
chtype AcsForBox(std::uint8_t directions) {
  switch (directions) {
    case 3: return ACS_VLINE;
    case 12: return ACS_HLINE;
    case 10: return ACS_ULCORNER;
    case 9: return ACS_LLCORNER;
    case 6: return ACS_URCORNER;
    case 5: return ACS_LRCORNER;
    case 11: return ACS_LTEE;
    case 7: return ACS_RTEE;
    case 14: return ACS_TTEE;
    case 13: return ACS_BTEE;
    case 15: return ACS_PLUS;
    default: return '+';
  }
}

// The accented letters of 80h-A5h as their plain letters: a name stays readable ("resume.pdf").
constexpr char PlainLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
static_assert(sizeof PlainLetters - 1 == 0xA5 - 0x80 + 1);

chtype AsciiOrAcs(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return code;
  if (std::uint8_t d = BoxDirections(code)) return AcsForBox(d);
  if (code >= 0x80 && code <= 0xA5 && code != 0x9C) return static_cast<unsigned char>(PlainLetters[code - 0x80]);
  switch (code) {
    case 0x00:
    case 0xFF: return ' ';
    case 0x04: return ACS_DIAMOND;
    case 0x07:
    case 0xF9:
    case 0xFA: return ACS_BULLET;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A:
    case 0x10: return ACS_RARROW;
    case 0x1B:
    case 0x11: return ACS_LARROW;
    case 0x1E: return '^';
    case 0x1F: return 'v';
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE: return ACS_BLOCK;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    case 0xAE: return '<';
    case 0xAF: return '>';  // the mark of a cut name
    default: return '?';
  }
}

}  // namespace

void TerminalOutput::Start(bool utf8, bool colour, bool sixteen) {
  utf8_ = utf8;
  colour_ = colour;
  sixteen_ = sixteen;
  // The cursor shape (block, underline, bar) as DECSCUSR sets it: the description's Ss, or
  // inside tmux, which takes DECSCUSR and passes it on, the plain request. GNU screen and
  // the Linux console take none (the console's own cursor sizes are not a terminfo
  // capability): there the cursor keeps the terminal's one shape.
  const char* ss = tigetstr(const_cast<char*>("Ss"));
  if (ss != nullptr && ss != reinterpret_cast<const char*>(-1))
    cursorStyle_ = ss;
  else if (std::getenv("TMUX") != nullptr)
    cursorStyle_ = "\x1b[%p1%d q";
  ChooseDirectOutput();
}

void TerminalOutput::Repaint() {
  if (lastCells_ != nullptr) Show(lastCells_, lastCols_, lastRows_, lastCursor_);
}

void TerminalOutput::Write(std::string_view bytes) {
  if (cursesOut_ != nullptr) std::fflush(cursesOut_);
  while (!bytes.empty()) {
    ssize_t n = write(out_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalOutput::RestoreCursorStyle() {
  if (!cursorStyle_.empty()) Write(CursorStyleBytes(0));
}

std::string TerminalOutput::CursorStyleRestoreBytes() const {
  return cursorStyle_.empty() ? std::string() : CursorStyleBytes(0);
}

void TerminalOutput::Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) {
  lastCells_ = cells;
  lastCols_ = cols;
  lastRows_ = rows;
  lastCursor_ = cursor;
  TakeResize();
  if (Hidden(cols, rows)) {
    ShowTooSmall(cols, rows);
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    erase();
    full_ = true;
  }
  std::size_t count = static_cast<std::size_t>(cols) * rows;
  // Host texts show their own characters only where the terminal takes UTF-8; a screen
  // without any, the usual case, costs no work per cell for them.
  const bool anyGlyphs = utf8_ && HostTextsPresent();
  if (anyGlyphs)
    HostTextGlyphs(cells, count, glyphs_);
  else if (glyphsAny_ || glyphs_.size() != count)
    glyphs_.assign(count, std::string());
  glyphsAny_ = anyGlyphs;
  // One row short: the title row (or a blank one) gives way first.
  int top = LINES >= rows || LINES < rows - 1 ? 0 : OnlyTitleOnRowOne(cells, cols) ? 1 : 0;
  if (top != top_) {
    top_ = top;
    full_ = true;
  }
  if (!full_ && shown_.size() == count && cursor.Column == shownCursor_.Column && cursor.Row == shownCursor_.Row &&
      cursor.StartLine == shownCursor_.StartLine && cursor.EndLine == shownCursor_.EndLine &&
      std::memcmp(shown_.data(), cells, count * sizeof(ScreenCell)) == 0 && AllGlyphsSame())
    return;  // nothing changed: no curses work at all
  if (shown_.size() != count) {
    shown_.assign(count, ScreenCell{0, 0});
    full_ = true;
  }
  if (shownGlyphs_.size() != count) {
    shownGlyphs_.assign(count, std::string());
    shownGlyphsAny_ = false;
  }
  if (direct_) {
    ShowDirect(cells, cols, rows, cursor);
    return;
  }
  int shownRows = std::min(rows - top_, LINES);
  const int shownCols = std::min(cols, COLS);  // a screen laid out for a larger terminal
  for (int r = 0; r < shownRows; ++r) {
    const ScreenCell* row = cells + static_cast<std::size_t>(r + top_) * cols;
    ScreenCell* was = shown_.data() + static_cast<std::size_t>(r + top_) * cols;
    const std::size_t first = static_cast<std::size_t>(r + top_) * cols;
    if (!full_ && std::memcmp(row, was, cols * sizeof(ScreenCell)) == 0 && GlyphsSame(first, cols)) continue;
    for (int c = 0; c < shownCols; ++c) {
      if (!full_ && was[c].Char == row[c].Char && was[c].Attr == row[c].Attr &&
          glyphs_[first + c] == shownGlyphs_[first + c])
        continue;
      DrawCell(r, c, row[c], glyphs_[first + c]);
    }
  }
  std::memcpy(shown_.data(), cells, count * sizeof(ScreenCell));
  KeepShownGlyphs();
  full_ = false;
  shownCursor_ = cursor;
  ShowCursor(cursor, cols, rows);
  refresh();
}

// The cells that changed, written as one block of bytes: a cursor address where a run of
// changed cells starts, the attribute's SGR string where it changes (both kept once made),
// then the characters. A key's update is a few hundred bytes for a handful of instructions
// a cell, where curses' own bookkeeping and parameter strings cost many times that.
void TerminalOutput::ShowDirect(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) {
  std::string out;
  out.reserve(full_ ? 16384 : 512);
  int lastAttr = -1;
  if (full_) {
    out += AttrSgr(0x07);
    lastAttr = 0x07;
    out += clear_;
  }
  int shownRows = std::min(rows - top_, LINES);
  const int shownCols = std::min(cols, COLS);  // a screen laid out for a larger terminal
  int atRow = -1, atCol = -1;
  for (int r = 0; r < shownRows; ++r) {
    const ScreenCell* row = cells + static_cast<std::size_t>(r + top_) * cols;
    const ScreenCell* was = shown_.data() + static_cast<std::size_t>(r + top_) * cols;
    const std::size_t first = static_cast<std::size_t>(r + top_) * cols;
    if (!full_ && std::memcmp(row, was, cols * sizeof(ScreenCell)) == 0 && GlyphsSame(first, cols)) continue;
    for (int c = 0; c < shownCols; ++c) {
      const std::string& glyph = glyphs_[first + c];
      if (!full_ && was[c].Char == row[c].Char && was[c].Attr == row[c].Attr && glyph == shownGlyphs_[first + c])
        continue;
      if (glyph == HostTextRightHalf) continue;  // drawn with the wide character before it
      if (row[c].Attr != lastAttr) {
        out += AttrSgr(row[c].Attr);
        lastAttr = row[c].Attr;
      }
      if (!glyph.empty() && c + 1 < shownCols && glyphs_[first + c + 1] == HostTextRightHalf) {
        // A terminal that takes the character as narrow still shows its second cell blank.
        out += CursorAddress(r, c + 1);
        out += ' ';
        atCol = -1;
      }
      if (r != atRow || c != atCol) out += CursorAddress(r, c);
      if (glyph.empty()) {
        AppendUtf8(out, Cp437ToUnicode[row[c].Char]);
        atRow = r;
        atCol = c + 1;
      } else {
        out += glyph;
        atRow = -1;  // how far the terminal moved is its own affair: the next cell is addressed
        atCol = -1;
      }
    }
  }
  std::memcpy(shown_.data(), cells, static_cast<std::size_t>(cols) * rows * sizeof(ScreenCell));
  KeepShownGlyphs();
  full_ = false;
  shownCursor_ = cursor;
  int cursorRow = cursor.Row - top_;
  bool hidden = (cursor.StartLine & 0x20) != 0 || cursor.Column < 1 || cursorRow < 1 || cursor.Column > cols ||
                cursor.Column > COLS || cursor.Row > rows || cursorRow > LINES;
  CursorShape want = hidden ? NoCursor : ShapeOf(cursor);
  if (!hidden) out += CursorAddress(cursorRow - 1, cursor.Column - 1);
  Write(out);
  if (want != cursorVisibility_) {
    curs_set(want == NoCursor ? 0 : want == Block ? 2 : 1);  // curses keeps the visibility
    if (want != NoCursor && !cursorStyle_.empty()) {
      Write(CursorStyleBytes(CursorStyles[want]));
    }
    cursorVisibility_ = want;
  }
}

// Writing cells past curses needs a terminal that addresses the cursor, keeps the last
// column's character without scrolling (xenl) and, for colour, sets both colours.
void TerminalOutput::ChooseDirectOutput() {
  direct_ = utf8_ && HasCap("cup") && HasCap("sgr0") && HasCap("clear") &&
            (tigetflag(const_cast<char*>("xenl")) > 0 || tigetflag(const_cast<char*>("am")) <= 0) &&
            (!colour_ || (HasCap("setaf") && HasCap("setab")));
  if (!direct_) return;
  clear_ = CapString("clear");
  cup_ = tigetstr(const_cast<char*>("cup"));
}

const std::string& TerminalOutput::CursorAddress(int row, int col) {
  std::string& s = addresses_[static_cast<std::size_t>(row) * MaxScreenCols + col];
  if (s.empty()) {
    AppendWithoutDelays(s, tiparm(cup_.c_str(), row, col));
  }
  return s;
}

// The attribute byte as the terminal's SGR strings: from the plain state, the same choices
// DrawCell makes.
const std::string& TerminalOutput::AttrSgr(std::uint8_t attr) {
  std::string& s = sgr_[attr];
  if (!sgrMade_[attr]) {
    sgrMade_[attr] = true;
    AppendCap(s, "sgr0");
    std::uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    bool blink = (attr & 0x80) != 0;
    if (colour_) {
      int f = PcToCurses[fg & 7], b = PcToCurses[bg];
      if (sixteen_) {
        if (fg & 8) f += 8;
        if (blink) b += 8;
      } else {
        if (fg & 8) AppendCap(s, "bold");
        if (blink) AppendCap(s, "blink");
      }
      AppendWithoutDelays(s, tiparm(tigetstr(const_cast<char*>("setaf")), f));
      AppendWithoutDelays(s, tiparm(tigetstr(const_cast<char*>("setab")), b));
    } else {
      if (bg != 0) AppendCap(s, "rev");
      if (fg & 8) AppendCap(s, "bold");
      if ((fg & 7) == 1 && bg == 0) AppendCap(s, "smul");
      if (blink) AppendCap(s, "blink");
      if (fg == 0 && bg == 0) AppendCap(s, "invis");
    }
  }
  return s;
}

// The title row as start-up drew it; until then any row 1 counts as the title.
bool TerminalOutput::OnlyTitleOnRowOne(const ScreenCell* cells, int cols) {
  if (TitleRowMarked()) return std::memcmp(cells, TitleRowCells(), cols * sizeof(ScreenCell)) == 0;
  for (int c = 0; c < cols; ++c) {
    if (cells[c].Char != ' ' && cells[c].Char != 0) return false;
  }
  return true;
}

// Too small for the screen: narrower than 80 columns, or more than one row short of 25. A
// screen laid out for a terminal since made smaller (a dialog open through the resize) shows
// its upper-left part until it is laid out again.
bool TerminalOutput::Hidden(int cols, int rows) const {
  return COLS < std::min(cols, MinScreenCols) || LINES < std::min(rows, MinScreenRows) - 1;
}

// Without host texts now or last shown, both glyph lists are all empty.
bool TerminalOutput::AllGlyphsSame() const { return (!glyphsAny_ && !shownGlyphsAny_) || glyphs_ == shownGlyphs_; }

void TerminalOutput::KeepShownGlyphs() {
  if (glyphsAny_ || shownGlyphsAny_) shownGlyphs_ = glyphs_;
  shownGlyphsAny_ = glyphsAny_;
}

bool TerminalOutput::GlyphsSame(std::size_t first, int cols) const {
  if (!glyphsAny_ && !shownGlyphsAny_) return true;
  return std::equal(glyphs_.begin() + static_cast<std::ptrdiff_t>(first),
                    glyphs_.begin() + static_cast<std::ptrdiff_t>(first + cols),
                    shownGlyphs_.begin() + static_cast<std::ptrdiff_t>(first));
}

void TerminalOutput::DrawCell(int r, int c, ScreenCell cell, const std::string& glyph) {
  if (glyph == HostTextRightHalf) return;  // drawn with the wide character before it
  attr_t attrs = A_NORMAL;
  int pair = 0;
  std::uint8_t fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
  bool blink = (cell.Attr & 0x80) != 0;
  if (colour_) {
    short f = PcToCurses[fg & 7], b = PcToCurses[bg];
    if (sixteen_) {
      if (fg & 8) f = static_cast<short>(f + 8);
      if (blink) b = static_cast<short>(b + 8);  // the blink bit as a bright background
    } else {
      if (fg & 8) attrs |= A_BOLD;
      if (blink) attrs |= A_BLINK;  // no bright backgrounds: the bit blinks, as DOS shows it by default
    }
    pair = alloc_pair(f, b);
    if (pair < 0) pair = 0;
  } else {
    // Monochrome: reverse video, bright, the underline of 01h, hidden black on black.
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if ((fg & 7) == 1 && bg == 0) attrs |= A_UNDERLINE;
    if (blink) attrs |= A_BLINK;
    if (fg == 0 && bg == 0) attrs |= A_INVIS;
  }
  attr_set(attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
  if (utf8_ && !glyph.empty()) {
    wchar_t wc[CCHARW_MAX + 1] = {};
    if (std::mbstowcs(wc, glyph.c_str(), CCHARW_MAX) == static_cast<std::size_t>(-1)) wc[0] = L'?';
    cchar_t cc;
    setcchar(&cc, wc, attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
    mvadd_wch(r, c, &cc);
  } else if (utf8_) {
    wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode[cell.Char]), L'\0'};
    cchar_t cc;
    setcchar(&cc, wc, attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
    mvadd_wch(r, c, &cc);
  } else {
    mvaddch(r, c, AsciiOrAcs(cell.Char));
  }
}

std::string TerminalOutput::CursorStyleBytes(int style) const {
  std::string s;
  AppendWithoutDelays(s, tiparm(cursorStyle_.c_str(), style));
  return s;
}

TerminalOutput::CursorShape TerminalOutput::ShapeOf(const CursorView& cursor) {
  if (cursor.StartLine <= 1) return Block;
  return cursor.EndLine - cursor.StartLine + 1 >= 3 ? Bar : Underline;
}

void TerminalOutput::ShowCursor(const CursorView& cursor, int cols, int rows) {
  int row = cursor.Row - top_;
  bool hidden = (cursor.StartLine & 0x20) != 0 || cursor.Column < 1 || row < 1 || cursor.Column > cols ||
                cursor.Column > COLS || cursor.Row > rows || row > LINES;
  CursorShape want = hidden ? NoCursor : ShapeOf(cursor);
  if (!hidden) move(row - 1, cursor.Column - 1);
  if (want != cursorVisibility_) {
    curs_set(want == NoCursor ? 0 : want == Block ? 2 : 1);
    if (want != NoCursor && !cursorStyle_.empty()) {
      refresh();
      Write(CursorStyleBytes(CursorStyles[want]));
    }
    cursorVisibility_ = want;
  }
  leaveok(stdscr, hidden ? TRUE : FALSE);
}

void TerminalOutput::ShowTooSmall(int cols, int rows) {
  tooSmall_ = true;
  erase();
  if (direct_) clearok(curscr, TRUE);  // curses does not know what the cells left there
  attr_set(A_NORMAL, 0, nullptr);
  char text[120];
  std::snprintf(text, sizeof text, "Kestrelon needs a terminal of %d x %d; this one is %d x %d.",
                std::min(cols, MinScreenCols), std::min(rows, MinScreenRows) - 1, COLS, LINES);
  mvaddnstr(LINES / 2, 0, text, COLS);
  if (LINES > 1) mvaddnstr(LINES / 2 + 1, 0, "Make the window larger to continue.", COLS);
  curs_set(0);
  cursorVisibility_ = NoCursor;
  refresh();
}

void TerminalOutput::TakeResize() {
  if (!TakeResizeSignal()) return;
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
  erase();
  clearok(curscr, TRUE);
  full_ = true;
}
