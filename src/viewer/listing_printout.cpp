/*
 * Prints the archive's member list page by page. The printer status is tested once, before
 * anything is sent; then each page gets a heading, its member lines and a page end that pads it to
 * full length. The line count and page number belong to the print loop and are passed by
 * reference, so the heading restarts the one and the page end advances the other.
 */
#include "viewer/listing_printout.h"

#include <ctime>

#include "archive/member_line.h"
#include "archive/member_table.h"
#include "platform/host/printer.h"
#include "platform/strings.h"

namespace {

constexpr std::size_t PathCapacity = 64;
constexpr std::uint16_t MembersPerPage = 50;
// Heading, members and filler make 56 lines; the page number is the 57th, before the form feed.
constexpr int FilledLines = 52;

// Pascal-style width: blanks in front of short numbers, later turned into zeros.
std::string Wide(int value, int width) { return PadStart(NumToText(value), width); }

void ZeroBlanks(std::string& text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < text.size(); ++i)
    if (text[i] == ' ') text[i] = '0';
}

DosDateTime ClockNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The C library counts years from 1900 and months from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void PrintHeading(const std::string& path, std::uint16_t& lines) {
  lines = 0;
  PrinterWriteLine("");
  PrinterWriteLine("Kestrelon directory listing for " + path);
  PrinterWriteLine("Listed " + ListingDateTimeText(ClockNow()));
  PrinterWriteLine("");
}

void PrintPageEnd(std::uint16_t lines, std::uint16_t& page) {
  ++page;
  for (int i = 0; i < FilledLines - lines; ++i) PrinterWriteLine("");
  PrinterWriteLine("Page #" + NumToText(page) + "\f");
}

}  // namespace

std::string ListingDateTimeText(const DosDateTime& now) {
  std::string text = Wide(now.Month, 2) + "/" + Wide(now.Day, 2) + "/" + Wide(now.Year, 4);
  ZeroBlanks(text, 0, 10);
  text += "  " + Wide(now.Hour, 2) + ":" + Wide(now.Minute, 2) + ":" + Wide(now.Second, 2);
  // Starts at 12 to leave the two separating blanks at 10 and 11 alone.
  ZeroBlanks(text, 12, text.size());
  return text;
}

void PrintArchiveListing(const std::string& archivePath, std::uint16_t memberCount) {
  if (PrinterStatus() != PrinterReady) return;
  std::string path = archivePath.substr(0, PathCapacity);
  bool zipLayout = path.find(".ZIP") != std::string::npos;
  std::uint16_t lines = 0, page = 0;
  PrintHeading(path, lines);
  // An int counter can pass 65535, so the loop ends even at the largest count.
  for (int k = 1; k <= memberCount; ++k) {
    ++lines;
    PrinterWriteLine(MemberTable.IsOther ? FormatOtherMemberLine(k)
                     : zipLayout         ? FormatZipMemberLine(k)
                                         : FormatArcMemberLine(k));
    // With exactly 50 members the page end after the loop closes the page, and no empty second one
    // follows.
    if (lines == MembersPerPage && k < memberCount) {
      PrintPageEnd(lines, page);
      PrintHeading(path, lines);
    }
  }
  PrintPageEnd(lines, page);
}
