#include "platform/screen/host_text.h"

#include <algorithm>
#include <cstring>

#include "codepage/cp437.h"

namespace {

// One character as the screen takes it: the cells it needs and what each shows.
struct HostChar {
  std::string Glyph;        // UTF-8: the character and the marks that combine with it
  std::uint8_t Code = '?';  // its code page 437 form
  int Cells = 1;            // 1, or 2 for a wide character
  bool Refused = false;     // shown as "?" everywhere
};

struct Range {
  char32_t First, Last;
};

// Marks that combine with the character before them, and the zero-width characters.
constexpr Range Combining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},   {0x064B, 0x065F}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x200B, 0x200D}, {0x20D0, 0x20FF},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF},
};
// Characters a terminal shows two cells wide.
constexpr Range Wide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};
// Never shown as themselves: controls, and the marks that reorder or hide text around them.
constexpr Range Refused[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x200E, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xD800, 0xDFFF},
};

template <std::size_t N>
bool In(const Range (&ranges)[N], char32_t ch) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [ch](const Range& r) { return ch >= r.First && ch <= r.Last; });
}

// The character at text[i] and its length; a byte that starts no valid sequence is U+FFFD, one byte long.
std::size_t DecodeAt(std::string_view text, std::size_t i, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(text[i]);
  ch = 0xFFFD;
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
                             : lead >= 0xE0               ? (lead < 0xF0 ? 3 : 0)
                             : lead >= 0xC2               ? 2
                                                          : 0;
  if (length == 0 || i + length > text.size()) return 1;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 1;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Least[length] || value > 0x10FFFF) return 1;
  ch = value;
  return length;
}

std::vector<HostChar> Characters(std::string_view utf8) {
  std::vector<HostChar> out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t ch = 0;
    i += DecodeAt(utf8, i, ch);
    if (In(Combining, ch)) {
      // A mark with nothing (or a refused character) before it has nothing to combine with.
      if (!out.empty() && !out.back().Refused) AppendUtf8(out.back().Glyph, ch);
      continue;
    }
    HostChar c;
    if (In(Refused, ch) || ch == 0xFFFD) {
      c.Glyph = "?";
      c.Refused = true;
    } else {
      AppendUtf8(c.Glyph, ch);
      std::uint8_t code = '?';
      if (ch >= 0x20 && UnicodeToCp437(ch, code)) c.Code = code;
      if (In(Wide, ch)) c.Cells = 2;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// What a UTF-8 presenter shows of a code.
std::string Shown(std::uint8_t code) {
  std::string s;
  AppendUtf8(s, Cp437ToUnicode[code]);
  return s;
}

// A text written on the screen: the cells as written and, where they differ from the code's
// own glyph, what a UTF-8 presenter shows instead.
struct Run {
  std::size_t Start = 0;
  std::vector<ScreenCell> Written;
  std::vector<std::string> Glyphs;  // empty: the cell's code shows as itself
};

// The runs on the screen at once are the name row and, on a wide screen, every line of both
// windows; old ones are kept so that a closed window brings them back, up to this many.
constexpr std::size_t MaxRuns = 2 * 256 + 16;
std::vector<Run> Runs;

}  // namespace

int HostTextWidth(std::string_view utf8) {
  int cells = 0;
  for (const HostChar& c : Characters(utf8)) cells += c.Cells;
  return cells;
}

std::string HostTextCp437(std::string_view utf8) {
  std::string out;
  for (const HostChar& c : Characters(utf8)) {
    out += static_cast<char>(c.Code);
    if (c.Cells == 2) out += ' ';
  }
  return out;
}

int PutHostText(std::string_view utf8, std::uint8_t row, std::uint8_t column, int width, std::uint8_t attr) {
  if (width <= 0 || row < 1 || row > ScreenRows || column < 1 || column > ScreenCols) return 0;
  width = std::min(width, ScreenCols - column + 1);
  std::vector<HostChar> chars = Characters(utf8);
  int total = 0;
  for (const HostChar& c : chars) total += c.Cells;
  const int room = total > width ? width - 1 : width;  // a cut text keeps its last cell for the mark
  Run run;
  run.Start = static_cast<std::size_t>(row - 1) * ScreenCols + (column - 1);
  int used = 0;
  for (const HostChar& c : chars) {
    if (used + c.Cells > room) break;
    const bool plain = c.Cells == 1 && c.Glyph == Shown(c.Code);
    run.Written.push_back({c.Code, attr});
    run.Glyphs.push_back(plain ? std::string() : c.Glyph);
    if (c.Cells == 2) {
      run.Written.push_back({' ', attr});
      run.Glyphs.push_back(HostTextRightHalf);
    }
    used += c.Cells;
  }
  if (total > width) {
    while (used < width - 1) {  // a wide character that did not fit leaves a blank
      run.Written.push_back({' ', attr});
      run.Glyphs.emplace_back();
      ++used;
    }
    run.Written.push_back({static_cast<std::uint8_t>(HostTextCutMark), attr});
    run.Glyphs.emplace_back();
    ++used;
  }
  std::memcpy(&VideoRam[run.Start], run.Written.data(), run.Written.size() * sizeof(ScreenCell));
  // A run written over an older one replaces it.
  const std::size_t end = run.Start + run.Written.size();
  std::erase_if(Runs, [&](const Run& r) { return r.Start < end && run.Start < r.Start + r.Written.size(); });
  const bool special =
      std::any_of(run.Glyphs.begin(), run.Glyphs.end(), [](const std::string& g) { return !g.empty(); });
  if (special) {
    if (Runs.size() == MaxRuns) Runs.erase(Runs.begin());
    Runs.push_back(std::move(run));
  }
  return used;
}

bool HostTextsPresent() { return !Runs.empty(); }

void HostTextGlyphs(const ScreenCell* cells, std::size_t count, std::vector<std::string>& glyphs) {
  if (glyphs.size() != count) {
    glyphs.assign(count, std::string());
  } else {
    for (std::string& g : glyphs)
      if (!g.empty()) g.clear();
  }
  auto same = [&](std::size_t at, const ScreenCell& written) {
    return at < count && cells[at].Char == written.Char && cells[at].Attr == written.Attr;
  };
  for (const Run& r : Runs) {
    for (std::size_t i = 0; i < r.Written.size(); ++i) {
      const std::string& g = r.Glyphs[i];
      if (g.empty() || g == HostTextRightHalf) continue;
      const std::size_t at = r.Start + i;
      const bool wide = i + 1 < r.Glyphs.size() && r.Glyphs[i + 1] == HostTextRightHalf;
      // A wide character shows only while both its cells are as written.
      if (!same(at, r.Written[i]) || (wide && !same(at + 1, r.Written[i + 1]))) continue;
      glyphs[at] = g;
      if (wide) glyphs[at + 1] = HostTextRightHalf;
    }
  }
}

void ClearHostTexts() { Runs.clear(); }

void ScrollHostTexts(int left, int top, int right, int bottom, int moved) {
  std::erase_if(Runs, [&](Run& r) {
    const int row = static_cast<int>(r.Start / ScreenCols) + 1;
    const int first = static_cast<int>(r.Start % ScreenCols) + 1;
    const int last = first + static_cast<int>(r.Written.size()) - 1;
    if (row < top || row > bottom || last < left || first > right) return false;  // not in it
    // A text cut by the rectangle's side, or moved out of it, is gone with its cells.
    if (first < left || last > right || row + moved < top || row + moved > bottom) return true;
    r.Start = static_cast<std::size_t>(static_cast<long>(r.Start) + long(moved) * ScreenCols);
    return false;
  });
}
