#include "viewer/viewer_members.h"

#include <algorithm>
#include <cstring>

#include "archive/member_table.h"
#include "archive/other_directory.h"
#include "core/sort.h"
#include "platform/strings.h"

namespace {

constexpr std::size_t ArcNameOffset = 2;
constexpr std::size_t ArcNameKeyLength = 12;

// Stored names compared byte by byte as unsigned bytes; a proper prefix comes first. The whole
// stored name decides, so that names longer than their slot sort by their beginning too.
std::string_view SortName(int k) {
  const std::string& stored = ZipMemberWide(k).StoredName;
  return stored.empty() ? ZipMemberName(k).View() : std::string_view(stored);
}

bool NameGreater(std::string_view x, std::string_view y) {
  int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  return c > 0 || (c == 0 && x.size() > y.size());
}

void SwapZipMembers(int i, int j) {
  std::swap(ZipMember(i), ZipMember(j));
  std::swap(ZipMemberName(i), ZipMemberName(j));
  std::swap(ZipMemberWide(i), ZipMemberWide(j));
}

// The gap halves from count / 2; at each gap, passes repeat until one makes no exchange.
void ShellSortZip(int count) {
  for (int gap = count / 2; gap > 0; gap /= 2) {
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (int i = 1; i <= count - gap; ++i) {
        if (NameGreater(SortName(i), SortName(i + gap))) {
          SwapZipMembers(i, i + gap);
          exchanged = true;
        }
      }
    }
  }
}

struct SystemCommand {
  std::uint8_t System;  // ArchiveSystem: 0 PKPAK, 1 PKZIP, 2 PAK, 3 ARCA, 4 ARC
  const char* Word;
  const char* AfterName;
};

// ARCA extracts nothing to standard output itself: its companion ARCE prints with /P.
constexpr SystemCommand MemberCommands[] = {
    {4, "ARC P ", ""},
    {0, "PKUNPAK -C ", ""},
    {2, "PAK P ", ""},
    {3, "ARCE ", " /P "},
    {1, "PKUNZIP -C ", ""},
    // -e: the stored name exactly, never a/readme beside readme nor a wildcard's others.
    {OtherFormatsSystem, "XTRACT -e -c ", ""},
};

}  // namespace

void SortMembers(std::uint16_t count) {
  if (count < 2) return;
  if (MemberTable.IsZip)
    ShellSortZip(count);
  else
    SortRecords(MemberTable.Headers, ArcHeaderSize, count, ArcNameOffset, ArcNameKeyLength, true);
}

std::uint16_t FirstMemberStartingWith(char first, std::uint16_t count) {
  const std::string wanted = ToUpper(std::string_view(&first, 1));
  for (int k = 1; k <= count; ++k) {
    // DOS names are case-blind; archivers elsewhere store them in lower case.
    const std::string name = MemberTable.IsZip ? MemberShownName(k) : std::string(1, ArcMember(k).Name[0]);
    if (!name.empty() && ToUpper(std::string_view(name).substr(0, 1)) == wanted) return static_cast<std::uint16_t>(k);
  }
  return 0;
}

bool NameSafeOnCommandLine(const std::string& name) {
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '|' || c == '<' || c == '>') return false;
  }
  return !name.empty();
}

std::string MemberPrintCommand(std::uint8_t archiveSystem, const std::string& archivePath,
                               const std::string& nameWord) {
  for (const SystemCommand& command : MemberCommands) {
    if (command.System == archiveSystem)
      return command.Word + ExpandPath(archivePath) + " " + nameWord + command.AfterName;
  }
  return "";
}

std::string MemberViewCommand(std::uint8_t archiveSystem, const std::string& archivePath, int k) {
  std::string name = MemberName(k);
  if (!NameSafeOnCommandLine(name)) return "";
  return MemberPrintCommand(archiveSystem, archivePath, name);
}

bool NameNeedsListFile(const std::string& name) {
  return name.find_first_of(" \t\"|<>") != std::string::npos ||
         (!name.empty() && (name[0] == '-' || name[0] == '/' || name[0] == '@'));
}

bool NameFitsListFile(const std::string& name) {
  return !name.empty() &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}
