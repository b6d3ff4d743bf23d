// One member of the MemberTable as a line of the contents viewer and the printed listing, and
// the DOS date and time texts it is built from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen/host_text.h"

// Number, name (12 columns), date, time, size, <compressed size>, method: at most 64
// characters. Member k of a ZIP archive (FormatZipMemberLine) or an ARC/PAK one
// (FormatArcMemberLine); FormatMemberLine chooses by the MemberTable's ZIP flag.
std::string FormatZipMemberLine(int k);
std::string FormatArcMemberLine(int k);
// An archive of another format (MemberTable.IsOther): the method column names the format, in
// the bracketed column's place where the format does not tell a member's packed size.
std::string FormatOtherMemberLine(int k);
std::string FormatMemberLine(int k);

// "07/04/89": month, day and the year's last two digits (2026 shows as 26).
std::string FormatDosDate(std::uint16_t packedDate);
// "02:05 p.m.": 12-hour clock; the hour after midnight shows as 00 a.m.
std::string FormatDosTime(std::uint16_t packedTime);

// The text in the method column (6 characters) for a ZIP method field or an ARC/PAK method byte.
std::string ZipMethodText(std::uint16_t method);
std::string ArcMethodText(std::uint8_t method);

// The name column's text for a ZIP stored name: the part after its last "/"; a folder entry
// ("DOCS/") shows its last folder with the slash. A part longer than the column's 12 shows its
// first 11 characters and NameCutMark.
constexpr char NameCutMark = HostTextCutMark;
std::string ZipDisplayName(std::string_view storedName);
