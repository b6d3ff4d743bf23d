// Member listings: brief, verbose, with PKPAK comments or with PAK remarks.
#include <cstdio>
#include <iostream>

#include "arc_tool.h"
#include "archive_access.h"
#include "common/shown_text.h"
#include "common/wildcard.h"

namespace arctool {

namespace {

// Percent saved, at least four characters wide for the Save column. The kept share is rounded to
// the nearest whole percent before it is subtracted: 335 of 1000 bytes gives (33500 + 500) / 1000
// = 34, so " 66%". The 64-bit parameters keep the multiplication by 100 from overflowing for
// 32-bit member sizes.
std::string Ratio(uint64_t original, uint64_t compressed) {
  // An empty member, or a total of nothing, would divide by zero below.
  if (original == 0) return "  0%";
  long saved = 100 - static_cast<long>((compressed * 100 + original / 2) / original);
  char text[24];
  // A member that grew shows 0%: 1100 from 1000 gives 100 - 110 = -10.
  std::snprintf(text, sizeof text, "%3ld%%", saved < 0 ? 0 : saved);
  return text;
}

// With no patterns every member is selected; otherwise one match is enough.
bool Selected(const std::vector<std::string>& patterns, const std::string& name) {
  if (patterns.empty()) return true;
  for (const std::string& p : patterns)
    if (MatchDosPattern(p, name)) return true;
  return false;
}

}  // namespace

int RunList(const ArchiveName& name, const std::vector<std::string>& words, ListStyle style) {
  std::vector<std::string> patterns = MemberNamesOf(words);
  OpenedArchive opened;
  if (!OpenForReading(name, opened)) return ExitFatal;
  // dir refers into opened, which must outlive the listing.
  const arc::ArcDirectory& dir = opened.Archive.Directory;
  std::cout << "Archive " << ShownText(name.DosPath) << "\n";
  if (style == ListStyle::Comments && !dir.ArchiveComment.empty())
    std::cout << "Archive comment: " << ShownText(dir.ArchiveComment) << "\n";
  if (style == ListStyle::Remarks && !dir.ArchiveRemark.empty())
    std::cout << "Archive remark: " << ShownText(dir.ArchiveRemark) << "\n";
  std::cout << "\n";
  // Comments and Remarks use the verbose columns and add their text under a member.
  bool verbose = style != ListStyle::Brief;
  char heading[160];
  if (verbose)
    std::snprintf(heading, sizeof heading, "%-12s  %8s  %-9s  %8s  %4s  %-8s  %-5s  %s\n%s\n", "Name", "Length",
                  "Method", "Size", "Save", "Date", "Time", "CRC",
                  "------------  --------  ---------  --------  ----  --------  -----  ----");
  else
    std::snprintf(heading, sizeof heading, "%-12s  %8s  %-8s  %-5s\n%s\n", "Name", "Length", "Date", "Time",
                  "------------  --------  --------  -----");
  std::cout << heading;
  uint64_t totalOriginal = 0, totalCompressed = 0;
  size_t count = 0;
  for (const arc::ArcMember& member : dir.Members) {
    if (!Selected(patterns, member.Name())) continue;
    const arc::MemberHeader& h = member.Header;
    char line[160];
    if (verbose)
      std::snprintf(line, sizeof line, "  %8u  %-9s  %8u  %s  %s  %s  %04X", h.OriginalSize, arc::MethodName(h.Method),
                    h.CompressedSize, Ratio(h.OriginalSize, h.CompressedSize).c_str(), DosDateText(h.Date).c_str(),
                    DosTimeText(h.Time).c_str(), h.Crc);
    else
      std::snprintf(line, sizeof line, "  %8u  %s  %s", h.OriginalSize, DosDateText(h.Date).c_str(),
                    DosTimeText(h.Time).c_str());
    std::cout << ShownTextPadded(member.Name(), 12) << line << "\n";
    if (style == ListStyle::Comments && !member.Comment().empty())
      std::cout << "    Comment: " << ShownText(member.Comment()) << "\n";
    if (style == ListStyle::Remarks && !member.Remark().empty())
      std::cout << "    Remark: " << ShownText(member.Remark()) << "\n";
    // Only members that passed the filter are summed, and the total's ratio comes from these sums,
    // not from the members' percentages.
    totalOriginal += h.OriginalSize;
    totalCompressed += h.CompressedSize;
    ++count;
  }
  // In the verbose total, 13 blanks stand in for the Method column and its gaps: 2 + 9 + 2.
  char total[120];
  if (verbose)
    std::snprintf(total, sizeof total, "%-12s  %8llu             %8llu  %s", "Total",
                  static_cast<unsigned long long>(totalOriginal), static_cast<unsigned long long>(totalCompressed),
                  Ratio(totalOriginal, totalCompressed).c_str());
  else
    std::snprintf(total, sizeof total, "%-12s  %8llu", "Total", static_cast<unsigned long long>(totalOriginal));
  std::cout << "------------  --------\n" << total << "  (" << count << (count == 1 ? " member)\n" : " members)\n");
  // Patterns that select nothing count as a failure, after the headings and a zero total are
  // already out; without patterns an empty archive lists successfully.
  if (!patterns.empty() && count == 0) {
    Complain("no member matches");
    return ExitSomeFailed;
  }
  return ExitOk;
}

}  // namespace arctool
