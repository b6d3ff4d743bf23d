// What a ZIP member's stored name means, read the one way for the contents viewer and for the
// ZIP programs, so that the name a listing shows is the name extraction writes. Writers on DOS,
// FAT and NTFS store code page 437; a name flagged UTF-8 (general-purpose bit 11) is UTF-8 as it
// stands, and a name written on a Unix-like host is the bytes that host's file system held (as
// Info-ZIP's unzip takes it);
// the Info-ZIP Unicode Path field (0x7075) holds the UTF-8 name of a writer that stored another
// form, and counts only while its CRC still matches the stored name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ZipNameForm : std::uint8_t {
  Cp437,         // the stored bytes in code page 437 (shown so; a Unix-like host's bytes beyond UTF-8 too)
  Utf8,          // the stored bytes are UTF-8
  UnicodeField,  // the name is the Unicode Path field's
};

struct ZipName {
  ZipNameForm Form = ZipNameForm::Cp437;
  std::string Host;  // the name as it is written on the host, "/" between folders: UTF-8, or the
                     // bytes a Unix-like host stored in another encoding
};

// The high byte of "version made by" when no central record tells it (a walk of local headers
// only): a stored name then counts as UTF-8 when it is valid UTF-8 beyond ASCII.
constexpr std::uint8_t ZipHostUnknown = 0xFF;
// General-purpose flag bit 11: name (and comment) in UTF-8.
constexpr std::uint16_t ZipNameUtf8Flag = 0x0800;
// Extra field id of the Info-ZIP Unicode Path field.
constexpr std::uint16_t ZipUnicodePathId = 0x7075;

// stored: the name field's bytes; flags: the general-purpose flags; madeBy: the high byte of
// "version made by"; extra: the record's extra field bytes (central record, or local header).
ZipName DecodeZipName(std::string_view stored, std::uint16_t flags, std::uint8_t madeBy, std::string_view extra);
// The same in the form the directory parser takes a name decoder: the host name, and the
// ZipNameForm as its number.
std::uint8_t DecodeZipHostName(std::string_view stored, std::uint16_t flags, std::uint8_t madeBy,
                               std::string_view extra, std::string& host);

// The length of the UTF-8 sequence at text[i] (1 for ASCII), its character in ch; 0 when none
// starts there whole (a broken, overlong or surrogate sequence).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& ch);
// True when the text is valid UTF-8 (ASCII included).
bool IsUtf8Text(std::string_view text);
// Code page 437 bytes as UTF-8 (ASCII unchanged).
std::string Utf8FromCp437(std::string_view text);
