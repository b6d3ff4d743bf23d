#include "common/shown_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "codepage/cp437.h"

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

void AppendShownCharacter(std::string& out, char32_t ch, bool keepLineEnds) {
  const bool utf8 = TerminalTakesUtf8();
  if (keepLineEnds && (ch == '\r' || ch == '\n' || ch == '\t')) {
    out += static_cast<char>(ch);
  } else if (ch >= 0x20 && ch < 0x7F) {
    out += static_cast<char>(ch);
  } else if (ch == 0 || (!utf8 && ch < 0x80)) {
    out += '^';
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
  const size_t need = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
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

}  // namespace

std::string ShownHostName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto code = static_cast<unsigned char>(name[i]);
    char32_t ch = 0;
    size_t length = 1;
    if (code >= 0x80 && !NextUtf8Character(name, i, ch, length)) ch = Cp437ToUnicode[code];
    if (code < 0x80) ch = code;
    AppendShownCharacter(out, ch);
    i += length;
  }
  return out;
}

std::string ShownTextPadded(std::string_view bytes, size_t width) {
  std::string out = ShownText(bytes);
  size_t columns = 0;  // one per character: UTF-8 continuation bytes take none
  for (char c : out) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (columns < width) out.append(width - columns, ' ');
  return out;
}
