#include "archivers/arc_driver.h"

#include <array>
#include <string>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"

namespace {

constexpr std::int32_t ArcMoveItem = 4;
constexpr std::int32_t ArcDeleteItem = 5;
constexpr std::int32_t ArcaMoveItem = 2;

constexpr std::array<OptionItem, 4> ArcAddMenu{{
    {"-a   Add to archive", 2, "Adds tagged files to archive.", "-a"},
    {"-f   Freshen archive", 2, "If tagged files in archive, then freshens the archive.", "-f"},
    {"-u   Update archive", 2, "Update files in archive", "-u"},
    {"-m   Move to archive", 2, "Move files to archive, then delete them.", "-m"},
}};

// ARC's own command letters, without a dash, whatever the labels show.
constexpr std::array<OptionItem, 5> ArcExtractMenu{{
    {"-x   Extract", 2, "Extracts files from an ARC archive.", "e"},
    {"-o   Overwrite", 2, "Extracts and overwrites existing files from ARC archive.", "eo"},
    {"-t   Test", 2, "Test integrity of files in an ARC archive", "t"},
    {"-p   Std. Output", 2, "Extract files from an ARC archive to standard output device.", "p"},
    {"-d   Delete", 2, "Delete (remove) files from an ARC archive file.", "d"},
}};

constexpr std::array<OptionItem, 2> ArcaAddMenu{{
    {"a   Add to archive", 1, "Adds tagged files to archive.", ""},
    {"m   Move to archive", 1, "Move files to archive, then delete them.", ""},
}};

// The switch text is what ARCE gets at the end of every call.
constexpr std::array<OptionItem, 4> ArceExtractMenu{{
    {"x   Extract Files", 1, "Extracts files from ARCA archive.", ""},
    {"r   Reuse Files", 1, "Extracts files from ARCA archive, replacing existing files.", " /R"},
    {"p   Standard Out", 1, "Extracts files from ARCA archive to standard output device.", " /P"},
    {"t   Test Integrety", 1, "Tests files in an ARCA archive.", " /T"},
}};

template <std::size_t N>
std::string SwitchOf(const std::array<OptionItem, N>& items, std::int32_t item) {
  return items[static_cast<std::size_t>(item - 1)].Switch;
}

}  // namespace

void ArcAdd(std::uint16_t entryCount) {
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return;
  std::int32_t item = ChooseOption(ArcAddMenu, " ARC Options ");
  if (item == 0) return;
  if (item == ArcMoveItem) ArchiveRun.FilesMoved = true;
  std::string command = CommandText("ARC " + SwitchOf(ArcAddMenu, item) + PasswordPart(KindArc));
  if (ArchiveRun.SingleArchives) {
    RunSingleArchives(command, entryCount);
    return;
  }
  RunWithResponseFile(CommandText(command + " " + archive), entryCount, false, false);
}

void ArcExtract(std::uint16_t entryCount) {
  std::int32_t item = ChooseOption(ArcExtractMenu, " ARC Options ");
  if (item == 0) return;
  std::string command = CommandText("ARC " + SwitchOf(ArcExtractMenu, item) + PasswordPart(KindArc) + " ");
  if (ArchiveRun.TaggedCount == 0) {
    RunPerArchive(command, entryCount);
    return;
  }
  command = CommandText(command + CheckedArchive.Str());
  if (item == ArcDeleteItem)
    RunWithResponseFile(command, ArchiveRun.MemberCount, true, true);
  else
    RunMemberBatches(command, ArchiveRun.MemberCount);
}

void ArcaAdd(std::uint16_t entryCount) {
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return;
  std::int32_t item = ChooseOption(ArcaAddMenu, " ARCA Options ");
  if (item == 0) return;
  if (ArchiveRun.SingleArchives) {
    // The "*" asks the single-archive runner for " /D" on every call.
    RunSingleArchives(item == ArcaMoveItem ? "*ARCA " : "ARCA ", entryCount);
    ArchiveRun.FilesMoved = true;
    return;
  }
  const std::string command = CommandText("ARCA " + archive);
  bool move = item != 1;
  if (move) ArchiveRun.FilesMoved = true;
  RunFileBatches(command, entryCount, move);
}

void ArceExtract(std::uint16_t entryCount) {
  std::int32_t item = ChooseOption(ArceExtractMenu, " ARCE Options ");
  if (item == 0) return;
  ArceSwitch = SwitchOf(ArceExtractMenu, item);
  const std::string command = "ARCE ";
  if (ArchiveRun.TaggedCount == 0) {
    RunPerArchive(command, entryCount);
    return;
  }
  RunMemberBatches(CommandText(command + CheckedArchive.Str()), ArchiveRun.MemberCount);
}
