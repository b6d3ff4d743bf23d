/*
 * Turns one member of the MemberTable into a line of fixed columns. FormatMemberLine picks a
 * formatter from the table's flags; the formatter gathers name, date, time, sizes and method text
 * and hands them to MemberLine, which sets the columns. ZIP and other archives take their time and
 * sizes through the table's accessors, ARC and PAK ones straight from the header slot. The table
 * must be filled first, and k counts from 1.
 */
#include "archive/member_line.h"

#include <algorithm>
#include <cstring>

#include "archive/member_table.h"
#include "platform/strings.h"

namespace {

constexpr std::size_t LineLength = 64;
constexpr std::size_t NameColumns = 12;
constexpr int SizeColumns = 7;
constexpr const char* UnknownMethod = " - ?? ";

struct MethodText {
  std::uint16_t Method;
  const char* Text;
};

constexpr MethodText ZipMethods[] = {
    {0, " - ST "},  {1, " - SH "},  {2, " - N1 "},  {3, " - N2 "},  {4, " - N3 "},
    {5, " - N4 "},  {6, " - IM "},  {7, " - TK "},  {8, " - DF "},  {9, " - D6 "},
    {12, " - BZ "}, {14, " - LZ "}, {93, " - ZS "}, {95, " - XZ "}, {98, " - PP "},
};

constexpr MethodText ArcMethods[] = {
    {1, " - ST "}, {2, " - ST "}, {3, " - PA "}, {4, " - SQ "},  {5, " - CR "},
    {6, " - CR "}, {8, " - CR "}, {9, " - QU "}, {10, " -PAK "}, {11, " - DI "},
};

// Searches by value, since the method numbers have gaps: ARC method 7 is in no row and comes back
// as UnknownMethod.
template <std::size_t N>
std::string LookUpMethod(const MethodText (&table)[N], std::uint16_t method) {
  for (const MethodText& entry : table)
    if (entry.Method == method) return entry.Text;
  return UnknownMethod;
}

// At least two digits wide, with the blanks a Pascal-style width leaves turned into zeros.
std::string TwoDigits(unsigned value) {
  std::string text = PadStart(NumToText(std::int32_t(value)), 2);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

std::string MemberLine(int k, std::string_view name, std::uint16_t date, std::uint16_t time, std::uint64_t size,
                       std::uint64_t compressed, const std::string& method) {
  std::string line = PadStart(NumToText(k), 3);
  line += "  ";
  line += PadEnd(name, NameColumns);
  line += "  ";
  line += FormatDosDate(date);
  line += "  ";
  line += FormatDosTime(time);
  line += "  ";
  line += SizeInColumns(size, SizeColumns);
  line += "  <";
  line += SizeInColumns(compressed, SizeColumns);
  line += ">";
  line += method;
  // With a three-digit number and both sizes seven wide, the columns before the method take 59
  // characters; a six-character method text makes 65, so the cut drops just its trailing blank.
  return line.substr(0, LineLength);
}

}  // namespace

std::string FormatDosDate(std::uint16_t packedDate) {
  const unsigned day = packedDate & 0x1F;
  const unsigned month = (packedDate >> 5) & 0x0F;
  // The packed year counts from 1980: 46 gives 126, shown as 26.
  const unsigned year = (80 + (packedDate >> 9)) % 100;
  return TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year);
}

std::string FormatDosTime(std::uint16_t packedTime) {
  unsigned hour = packedTime >> 11;
  const unsigned minute = (packedTime >> 5) & 0x3F;
  const char* suffix = hour < 12 ? " a.m." : " p.m.";
  // Only 13 and later lose 12, so noon stays 12 p.m. and 14 becomes 02 p.m.
  if (hour >= 13) hour -= 12;
  return TwoDigits(hour) + ":" + TwoDigits(minute) + suffix;
}

std::string ZipMethodText(std::uint16_t method) { return LookUpMethod(ZipMethods, method); }
std::string ArcMethodText(std::uint8_t method) { return LookUpMethod(ArcMethods, method); }

// The search starts one character before the last, so a closing slash is not found: "A/DOCS/"
// gives "DOCS/". A slash at position 0 is not cut off.
std::string ZipDisplayName(std::string_view storedName) {
  // A folder entry ("DOCS/") shows its own name with the slash.
  const std::size_t slash = storedName.rfind('/', storedName.size() >= 2 ? storedName.size() - 2 : 0);
  if (slash != std::string_view::npos && slash > 0) storedName.remove_prefix(slash + 1);
  // A longer name says it goes on: the viewer shows it whole for the member under the bar.
  if (storedName.size() > NameColumns) return std::string(storedName.substr(0, NameColumns - 1)) + NameCutMark;
  return std::string(storedName);
}

std::string FormatZipMemberLine(int k) {
  const ArchiveMemberZip& member = ZipMember(k);
  const std::uint32_t when = MemberDateTime(k);
  return MemberLine(k, ZipDisplayName(ZipMemberName(k).View()), std::uint16_t(when >> 16), std::uint16_t(when & 0xFFFF),
                    MemberUncompressedSize64(k), MemberCompressedSize64(k), ZipMethodText(member.Method));
}

std::string FormatArcMemberLine(int k) {
  const ArchiveMemberArc& member = ArcMember(k);
  // The length is bounded because a damaged header may have no NUL in its name field.
  const std::string_view name(member.Name, ::strnlen(member.Name, NameColumns));
  return MemberLine(k, name, member.Date, member.Time, member.UncompressedSize, member.CompressedSize,
                    ArcMethodText(member.Method));
}

std::string FormatOtherMemberLine(int k) {
  const std::uint32_t when = MemberDateTime(k);
  const std::string& method = MemberTable.OtherMethod;
  if (ZipMemberWide(k).PackedKnown)
    return MemberLine(k, ZipDisplayName(ZipMemberName(k).View()), std::uint16_t(when >> 16),
                      std::uint16_t(when & 0xFFFF), MemberUncompressedSize64(k), MemberCompressedSize64(k),
                      " " + method);
  // Most of these formats pack the whole stream, not each member: the format takes the
  // bracketed column's place.
  std::string line = MemberLine(k, ZipDisplayName(ZipMemberName(k).View()), std::uint16_t(when >> 16),
                                std::uint16_t(when & 0xFFFF), MemberUncompressedSize64(k), 0, "");
  // The line was built with a packed size of 0 only to get the columns before it. Searching from
  // the end finds the bracket's own "  <" even if the name contains the same characters.
  line.resize(line.rfind("  <"));
  return (line + "  " + method).substr(0, LineLength);
}

std::string FormatMemberLine(int k) {
  // Tested before the ZIP flag, because these members use the ZIP name and Wide stores too.
  if (MemberTable.IsOther) return FormatOtherMemberLine(k);
  return MemberTable.IsZip ? FormatZipMemberLine(k) : FormatArcMemberLine(k);
}
