/*
 * Turns stored archive text into UTF-8 for display, one character at a time, leaving to
 * AppendShownCharacter how each is shown. Flagged text is tried as UTF-8 first, and bytes that do
 * not decode fall back to the code page 437 table.
 */
#include "zip/zip_text.h"

#include <cstdint>

#include "common/shown_text.h"
#include "codepage/cp437.h"

namespace {

// One UTF-8 sequence at text[i]: its character and length; false when it is not valid.
bool DecodeUtf8(std::string_view text, size_t i, char32_t& ch, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) {
    ch = lead;
    length = 1;
    return true;
  }
  size_t need = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (need == 0 || i + need > text.size()) return false;
  // For C3 A9 the mask is 1F: C3 leaves 3, and 3 shifted by six bits with 29 added gives E9.
  ch = lead & (0x7F >> need);
  for (size_t k = 1; k < need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    ch = ch << 6 | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms: E0 80 AF decodes to 2F, below the 800 that three bytes require.
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < Least[need] || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return false;
  length = need;
  return true;
}

}  // namespace

std::string ShownText(std::string_view stored, bool utf8Flag, bool keepLineEnds) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size();) {
    auto code = static_cast<uint8_t>(stored[i]);
    char32_t ch;
    // Stays 1 when decoding fails, so a single byte is shown and decoding resumes at the next.
    size_t length = 1;
    if (utf8Flag && DecodeUtf8(stored, i, ch, length)) {
      AppendShownCharacter(out, ch, keepLineEnds);
    } else if (code < 0x80) {
      AppendShownCharacter(out, code, keepLineEnds);
    } else {
      AppendShownCharacter(out, Cp437ToUnicode[code], keepLineEnds);
    }
    i += length;
  }
  return out;
}
