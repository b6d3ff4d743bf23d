#include "formats/zip_names.h"

#include <zlib.h>

#include "codepage/cp437.h"
#include "formats/bytes.h"

namespace {

// Hosts whose writers store names in the PC's code page: DOS and OS/2 FAT (0), OS/2 HPFS (6),
// Windows NTFS (10 in the format's table, 11 as Info-ZIP numbers it) and Windows VFAT (14).
bool IsPcCodePageHost(std::uint8_t madeBy) {
  return madeBy == 0 || madeBy == 6 || madeBy == 10 || madeBy == 11 || madeBy == 14;
}

bool HasNonAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<std::uint8_t>(c) >= 0x80) return true;
  return false;
}

// The Unicode Path field's name: version 1, the CRC-32 of the stored name, the UTF-8 name.
// False when there is none, or it was made for another stored name (a later writer renamed the
// member without knowing the field).
bool UnicodePathName(std::string_view stored, std::string_view extra, std::string& name) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::size_t size = Le16(extra.data() + at + 2);
    if (at + 4 + size > extra.size()) return false;
    if (Le16(extra.data() + at) == ZipUnicodePathId && size > 5) {
      const std::string_view field = extra.substr(at + 4, size);
      const std::uint32_t crc = Le32(field.data() + 1);
      const std::uint32_t storedCrc =
          std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
      const std::string_view unicode = field.substr(5);
      if (field[0] != 1 || crc != storedCrc || !IsUtf8Text(unicode)) return false;
      name.assign(unicode);
      return true;
    }
    at += 4 + size;
  }
  return false;
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& ch) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || i + length > text.size()) return 0;
  ch = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t used = 1; used < length; ++used) {
    const auto next = static_cast<std::uint8_t>(text[i + used]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = ch << 6 | (next & 0x3F);
  }
  const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
  return overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF) ? 0 : length;
}

bool IsUtf8Text(std::string_view text) {
  char32_t ch = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i, ch);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf8FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80)
      out += c;
    else
      AppendUtf8(out, Cp437ToUnicode[code]);
  }
  return out;
}

ZipName DecodeZipName(std::string_view stored, std::uint16_t flags, std::uint8_t madeBy, std::string_view extra) {
  ZipName name;
  if (flags & ZipNameUtf8Flag) {
    name.Form = ZipNameForm::Utf8;
    name.Host.assign(stored);
    return name;
  }
  if (UnicodePathName(stored, extra, name.Host)) {
    name.Form = ZipNameForm::UnicodeField;
    return name;
  }
  // A name from a Unix-like host is its bytes as that host's file system held them, UTF-8 or
  // not: a name in another encoding comes back as the same bytes, not as code page 437 text.
  if (madeBy != ZipHostUnknown && !IsPcCodePageHost(madeBy)) {
    name.Form = IsUtf8Text(stored) ? ZipNameForm::Utf8 : ZipNameForm::Cp437;
    name.Host.assign(stored);
    return name;
  }
  // Without a central record the host is not known, and only a name with UTF-8 beyond ASCII
  // is taken as UTF-8.
  const bool utf8 = madeBy == ZipHostUnknown ? HasNonAscii(stored) && IsUtf8Text(stored)
                                             : !IsPcCodePageHost(madeBy) && IsUtf8Text(stored);
  name.Form = utf8 ? ZipNameForm::Utf8 : ZipNameForm::Cp437;
  name.Host = utf8 ? std::string(stored) : Utf8FromCp437(stored);
  return name;
}

std::uint8_t DecodeZipHostName(std::string_view stored, std::uint16_t flags, std::uint8_t madeBy,
                               std::string_view extra, std::string& host) {
  ZipName name = DecodeZipName(stored, flags, madeBy, extra);
  host = std::move(name.Host);
  return std::uint8_t(name.Form);
}
