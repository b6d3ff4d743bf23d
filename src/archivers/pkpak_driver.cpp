#include "archivers/pkpak_driver.h"

#include <array>
#include <string>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"

namespace {

constexpr std::int32_t PkpakMoveItem = 8;
constexpr std::int32_t EraseItem = 7;
constexpr std::int32_t ViewCommentsItem = 8;

// Item 4 shows "-axk" but passes "-axc".
constexpr std::array<OptionItem, 8> PkpakMenu{{
    {"-a   Add to ARChive", 2, "Adds tagged files to PK ARChive.", "-a"},
    {"-ax  Add with comment", 3, "Adds tagged files to PK ARChive and prompts for ARChive comment", "-ax"},
    {"-ac  Add with comments", 3, "Adds tagged files to PK ARChive, prompts for file comments.", "-ac"},
    {"-axk Add with comments", 4, "Adds files, prompts for PK ARChive and file comments.", "-axc"},
    {"-f   Freshen ARChive", 2, "If tagged files in ARChive, then freshens the ARChive.", "-f"},
    {"-u   Update ARChive", 2, "Update files in ARChive", "-u"},
    {"-i   Add changed files", 2, "Add changed files to ARChive.", "-i"},
    {"-m   Move to ARChive", 2, "Move files to ARChive, then delete them.", "-m"},
}};

constexpr std::array<OptionItem, 8> PkunpakMenu{{
    {"-x   Extract Files", 2, "Extracts files from a PK archive.", "-x"},
    {"-r   Replace", 2, "Extracts files from a PK ARChive, overwrites existing files.", "-r"},
    {"-n   Newer", 2, "Extracts only if files in PK ARChive are newer.", "-n"},
    {"-pa  Printer - ASCII", 3, "Extract files to the printer in the ASCII mode.", "-pa"},
    {"-pb  Printer - BIN", 3, "Extract files to the printer in the BINARY mode.", "-pb"},
    {"-t   Test", 2, "Test PK ARChive for integrity.", "-t"},
    {"-e   Erase", 2, "Erase (delete) files from a PK ARChive file.", "-d"},
    {"-v   View Comments", 2, "View individual file comments.", "-vc"},
}};

}  // namespace

void PkpakAdd(std::uint16_t entryCount) {
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return;
  std::int32_t item = ChooseOption(PkpakMenu, " PKPAK Options ");
  if (item == 0) return;
  if (item == PkpakMoveItem) ArchiveRun.FilesMoved = true;
  std::string command =
      CommandText(std::string("PKPAK ") + PkpakMenu[static_cast<std::size_t>(item - 1)].Switch + PasswordPart(KindPkpak));
  if (ArchiveRun.SingleArchives) {
    RunSingleArchives(command, entryCount);
    return;
  }
  RunWithResponseFile(CommandText(command + " " + archive), entryCount, false, false);
}

void PkpakExtract(std::uint16_t entryCount) {
  std::int32_t item = ChooseOption(PkunpakMenu, " PKUNPAK Options ");
  if (item == 0) return;
  const std::string option = PkunpakMenu[static_cast<std::size_t>(item - 1)].Switch + PasswordPart(KindPkpak);
  if (ArchiveRun.TaggedCount == 0) {
    if (item == ViewCommentsItem)
      RunWithResponseFile(CommandText("PKPAK " + option + " "), entryCount, false, false);
    else
      RunPerArchive(CommandText("PKUNPAK " + option + " "), entryCount);
    return;
  }
  if (item == EraseItem) {
    RunMemberBatches(CommandText("PKPAK " + option + " " + CheckedArchive.Str()), ArchiveRun.MemberCount);
    return;
  }
  if (item == ViewCommentsItem) {
    // The comment view works archive by archive; with members tagged it is the viewer's archive.
    RunOneCommand(CommandText("PKPAK " + option + " " + CheckedArchive.Str()));
    ArchiveRun.TaggedCount = 0;
    return;
  }
  RunWithResponseFile(CommandText("PKUNPAK " + option + " " + CheckedArchive.Str()), ArchiveRun.MemberCount, true, false);
}
