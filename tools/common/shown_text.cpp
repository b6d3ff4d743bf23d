/*
 * Turns raw bytes and host names into printable text and measures that text in terminal cells.
 * ShownText and ShownHostName reduce their input to Unicode characters, the second trying UTF-8
 * before code page 437, and pass them one by one to AppendShownCharacter, where the output form is
 * chosen by the locale answer from TerminalTakesUtf8. ShownCells and PadToCells work on the
 * finished text, so an escape such as ^A counts at its printed width.
 */
#include "common/shown_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "codepage/cp437.h"

bool TerminalTakesUtf8() {
  // Worked out on the first call and kept, so a later change of the environment has no effect.
  static const bool utf8 = [] {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
      // An empty variable counts as unset: an empty LC_ALL passes the question on to LC_CTYPE.
      name = nullptr;
    }
    if (name == nullptr) return false;
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }();
  return utf8;
}

void AppendShownCharacter(std::string& out, char32_t ch, bool keepLineEnds) {
  const bool utf8 = TerminalTakesUtf8();
  if (keepLineEnds && (ch == '\r' || ch == '\n' || ch == '\t')) {
    out += static_cast<char>(ch);
  } else if (ch >= 0x20 && ch < 0x7F) {
    out += static_cast<char>(ch);
  } else if (ch == 0 || (!utf8 && ch < 0x80)) {
    out += '^';
    // Adding 0x40 turns a control into its letter: ESC, 0x1B, gives 0x5B and shows as ^[. DEL
    // would leave ASCII at 0xBF, so it has a sign of its own.
    out += static_cast<char>(ch == 0x7F ? '?' : ch + '@');
  } else if (utf8 && ch < 0x80) {
    AppendUtf8(out, Cp437ToUnicode[ch]);
  } else if (utf8 && ch >= 0xA0) {
    AppendUtf8(out, ch);
  } else {
    char escape[12];
    std::snprintf(escape, sizeof escape, ch > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(ch));
    out += escape;
  }
}

std::string ShownText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    AppendShownCharacter(out, code < 0x80 ? code : Cp437ToUnicode[code]);
  }
  return out;
}

namespace {

// The UTF-8 sequence at text[i]: its character and length; false when it is not valid.
bool NextUtf8Character(std::string_view text, size_t i, char32_t& ch, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const size_t need = lead >= 0xF0 && lead < 0xF5   ? 4
                      : lead >= 0xE0 && lead < 0xF0 ? 3
                      : lead >= 0xC2 && lead < 0xE0 ? 2
                                                    : 0;
  if (need == 0 || i + need > text.size()) return false;
  // Keeps the payload bits of the lead byte, mask 0x0F for a length of 3. The bytes E2 82 AC give
  // 2, then 0x82, then 0x20AC.
  ch = lead & (0x7F >> need);
  for (size_t k = 1; k < need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    ch = ch << 6 | (byte(i + k) & 0x3F);
  }
  // The smallest character each length may encode, indexed by need. E0 80 AF decodes to 0x2F,
  // below 0x800, and is refused, as are surrogates and values past 0x10FFFF.
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < Least[need] || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return false;
  length = need;
  return true;
}

}  // namespace

std::string ShownHostName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto code = static_cast<unsigned char>(name[i]);
    char32_t ch = 0;
    size_t length = 1;
    // A failed decode may have changed ch but not length, so this one byte becomes its glyph and
    // decoding resumes at the next byte.
    if (code >= 0x80 && !NextUtf8Character(name, i, ch, length)) ch = Cp437ToUnicode[code];
    if (code < 0x80) ch = code;
    AppendShownCharacter(out, ch);
    i += length;
  }
  return out;
}

namespace {

struct CellRange {
  char32_t First, Last;
};

// Marks drawn over the character before them: no cell of their own.
constexpr CellRange ZeroCells[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};
// East Asian wide and full-width characters, and the emoji blocks: two cells.
constexpr CellRange TwoCells[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const CellRange (&ranges)[N], char32_t ch) {
  for (const CellRange& r : ranges)
    if (ch >= r.First && ch <= r.Last) return true;
  return false;
}

}  // namespace

size_t ShownCells(std::string_view shown) {
  size_t cells = 0;
  for (size_t i = 0; i < shown.size();) {
    char32_t ch = static_cast<unsigned char>(shown[i]);
    size_t length = 1;
    if (ch >= 0x80 && !NextUtf8Character(shown, i, ch, length)) ch = '?';  // a stray byte: one cell
    i += length;
    cells += InRanges(ZeroCells, ch) ? 0 : InRanges(TwoCells, ch) ? 2 : 1;
  }
  return cells;
}

// Text already at or past width comes back whole, never cut. Two kanji of 3 bytes each fill 4
// cells, so a width of 10 adds 6 blanks.
std::string PadToCells(std::string shown, size_t width) {
  const size_t cells = ShownCells(shown);
  if (cells < width) shown.append(width - cells, ' ');
  return shown;
}

std::string ShownTextPadded(std::string_view bytes, size_t width) { return PadToCells(ShownText(bytes), width); }
