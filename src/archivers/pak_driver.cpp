#include "archivers/pak_driver.h"

#include <array>
#include <string>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "core/archive_run.h"
#include "dialogs/command_keys.h"

namespace {

constexpr std::int32_t PakMoveItem = 4;
constexpr std::int32_t RemarksItem = 5;

constexpr std::array<OptionItem, 5> PakMenu{{
    {"a   Add", 1, "Adds files to a PAK archive.", "a"},
    {"f   Freshen", 1, "If files exist in PAK archive, then freshens the archive.", "f"},
    {"u   Update", 1, "Update files in PAK archive, adds if not in archive.", "u"},
    {"m   Move to archive", 1, "Moves files to a PAK archive, then deletes them.", "m"},
    {"r   Add Remarks = OFF", 1, "Prompts for remarks during PAK operation", ""},
}};

constexpr std::array<OptionItem, 7> UnpakMenu{{
    {"e   Extract", 1, "Extracts files from a PAK archive.", "E /WP"},
    {"x   Move", 1, "Extracts files from a PAK archive, then removes them.", "X /WP"},
    {"n   Newer", 1, "Extracts only if PAK archive is new than one on disk.", "E /WO"},
    {"o   Overwrite", 1, "Extracts and overwrites any existing files.", "E /WA"},
    {"v   View Remarks", 1, "View PAK file contents, including remarks.", "V /R"},
    {"t   Test", 1, "Test integrity of files in a PAK archive.", "T"},
    {"d   Delete", 1, "Revises remarks in a PAK archivem.", "D"},
}};

// The command letter chosen in the PAK menu (item 1 to 4), 0 when the command is cancelled.
std::int32_t ChoosePakOperation() {
  PopupMenu* menu = BuildOptionMenu(PakMenu, " PAK Options ", OptionMenuLeft, OptionMenuTop, PakItemText, true);
  std::int32_t operation = 0;
  while (true) {
    MenuChoice choice = RunOptionMenu(menu);
    if (choice.KeyCode == BackspaceKey) {
      ShowCommandKeys();
      continue;
    }
    if (choice.Item == RemarksItem) {
      Settings.PakRemarks = Settings.PakRemarks ? 0 : 1;
      continue;
    }
    if (choice.Item >= 1 && choice.Item <= PakMoveItem) operation = choice.Item;
    break;
  }
  CloseOptionMenu(menu);
  return operation;
}

}  // namespace

std::string PakItemText(std::string_view text, std::int32_t key) {
  if (key == RemarksItem) return Settings.PakRemarks ? " r   Add Remarks =  ON" : " r   Add Remarks = OFF";
  return std::string(text);
}

void PakAdd(std::uint16_t entryCount) {
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return;
  std::int32_t operation = ChoosePakOperation();
  if (operation == 0) return;
  ArchiveRun.AddRan = true;
  // PAK's own "m" letter moves the files; the batches get no " /D".
  if (operation == PakMoveItem) ArchiveRun.FilesMoved = true;
  std::string command = std::string("PAK ") + PakMenu[static_cast<std::size_t>(operation - 1)].Switch;
  if (Settings.PakRemarks) command += " /R";
  command = CommandText(command + PasswordPart(KindPak));
  if (ArchiveRun.SingleArchives) {
    RunSingleArchives(command, entryCount);
    return;
  }
  RunFileBatches(CommandText(command + " " + archive + (fromDialog ? ".PAK" : "")), entryCount, false);
}

void PakExtract(std::uint16_t entryCount) {
  const std::int32_t item = ChooseOption(UnpakMenu, " UNPAK Options ");
  if (item == 0) return;
  const std::string command = CommandText(std::string("PAK ") + UnpakMenu[static_cast<std::size_t>(item - 1)].Switch +
                                          PasswordPart(KindPak));
  ArchiveRun.ExtractRan = true;
  if (ArchiveRun.TaggedCount > 0) {
    RunMemberBatches(CommandText(command + " " + CheckedArchive.Str()), ArchiveRun.MemberCount);
    return;
  }
  RunPerArchive(CommandText(command + " "), entryCount);
}
