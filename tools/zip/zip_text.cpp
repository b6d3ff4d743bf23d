#include "zip/zip_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/screen/cp437.h"

namespace {

// The character set of the user's locale, read from the environment as setlocale would take
// it (LC_ALL, then LC_CTYPE, then LANG), without changing the program's own C locale.
bool TerminalTakesUtf8() {
  static const bool utf8 = [] {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
      name = nullptr;
    }
    if (name == nullptr) return false;
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }();
  return utf8;
}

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
  ch = lead & (0x7F >> need);
  for (size_t k = 1; k < need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    ch = ch << 6 | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < Least[need] || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return false;
  length = need;
  return true;
}

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0); }

void AppendShown(std::string& out, char32_t ch, bool utf8Out, bool keepLineEnds) {
  if (keepLineEnds && (ch == '\r' || ch == '\n' || ch == '\t')) {
    out += static_cast<char>(ch);
  } else if (!IsControl(ch)) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (utf8Out) {
      AppendUtf8(out, ch);
    } else {
      out += '?';
    }
  } else if (utf8Out && ch < 0x80 && ch != 0) {
    AppendUtf8(out, Cp437ToUnicode[ch]);
  } else if (ch < 0x80) {
    out += '^';
    out += static_cast<char>(ch == 0x7F ? '?' : ch + '@');
  } else {
    out += '?';
  }
}

}  // namespace

std::string ShownText(std::string_view stored, bool utf8Flag, bool keepLineEnds) {
  bool utf8Out = TerminalTakesUtf8();
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size();) {
    auto code = static_cast<uint8_t>(stored[i]);
    char32_t ch;
    size_t length = 1;
    if (utf8Flag && DecodeUtf8(stored, i, ch, length)) {
      AppendShown(out, ch, utf8Out, keepLineEnds);
    } else if (code < 0x80) {
      AppendShown(out, code, utf8Out, keepLineEnds);
    } else {
      AppendShown(out, Cp437ToUnicode[code], utf8Out, keepLineEnds);
    }
    i += length;
  }
  return out;
}
