/*
 * Turns bytes into UTF-8 one at a time, looking up each byte outside 0x20 to 0x7E by its value.
 */
#include "common/shown_text.h"

#include "platform/screen/cp437.h"

std::string ShownText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) out += c;
    else AppendUtf8(out, Cp437ToUnicode[code]);
  }
  return out;
}

std::string ShownTextPadded(std::string_view bytes, size_t width) {
  std::string out = ShownText(bytes);
  // Counts bytes, not out.size(), since one glyph may take several UTF-8 bytes.
  if (bytes.size() < width) out.append(width - bytes.size(), ' ');
  return out;
}
