/*
 * Three tests of rising strictness decide whether a member's name may be passed on, and a refused
 * name is shown with its control characters masked.
 */
#include "archivers/member_names.h"

#include "archivers/batch_runners.h"
#include "platform/screen/screen.h"

namespace {

bool IsControl(char c) {
  // Without the cast, codes from 0x80 up would be negative where char is signed and would count as
  // control characters.
  auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

bool HasAnyOf(std::string_view name, std::string_view characters) {
  return name.find_first_of(characters) != std::string_view::npos;
}

bool HasControl(std::string_view name) {
  for (char c : name)
    if (IsControl(c)) return true;
  return false;
}

}  // namespace

bool MemberNameFitsResponseFile(std::string_view name) {
  return !name.empty() && !HasControl(name) && !HasAnyOf(name, "|<>*?");
}

bool MemberNameFitsOtherList(std::string_view name) { return !name.empty() && !HasControl(name); }

bool MemberNameFitsQuoted(std::string_view name) {
  // The first test has already refused an empty name, so front() has a character to read.
  return MemberNameFitsResponseFile(name) && !HasAnyOf(name, "/\"") && name.front() != '-';
}

std::string QuotedIfBlank(std::string_view text) {
  if (!HasAnyOf(text, " ")) return std::string(text);
  return "\"" + std::string(text) + "\"";
}

void ReportSkippedMember(std::string_view name) {
  std::string shown(name);
  for (char& c : shown)
    if (IsControl(c)) c = '?';
  WriteConsoleLine("Member left out, its name cannot be passed on: " + shown);
  CountMemberLeftOut();
}
