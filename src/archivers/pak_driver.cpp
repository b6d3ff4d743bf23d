/*
 * Describes PAK to the shared archiver code: two menu tables, the profile that ties them together,
 * and a remarks setting that the add menu itself flips. That one setting feeds both the row's
 * displayed text and the " /R" switch, so the two cannot disagree.
 */
#include "archivers/pak_driver.h"

#include <array>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"

namespace {

// The place of the remarks row in PakMenu, counted from 1. A row added above it must raise this
// number, or the ON/OFF text lands on another row.
constexpr std::int32_t RemarksItem = 5;

void ToggleRemarks() { Settings.PakRemarks = Settings.PakRemarks ? 0 : 1; }

// The leading blank parts the switch from the text before it; with remarks off nothing is added,
// not even the blank.
std::string RemarksSwitch() { return Settings.PakRemarks ? " /R" : ""; }

// PAK's own "m" letter moves the files; the batches get no " /D".
constexpr RowRun Batches{RunMode::FileBatches};
constexpr std::array<MenuRow, 5> PakMenu{{
    {"a   Add", 1, "Adds files to a PAK archive.", "a", Batches},
    {"f   Freshen", 1, "If files exist in PAK archive, then freshens the archive.", "f", Batches},
    {"u   Update", 1, "Update files in PAK archive, adds if not in archive.", "u", Batches},
    {"m   Move to archive", 1, "Moves files to a PAK archive, then deletes them.", "m", Batches, {}, true},
    {"r   Add Remarks = OFF", 1, "Prompts for remarks during PAK operation", "", {}, {}, false, ToggleRemarks},
}};

constexpr RowRun EachArchive{RunMode::PerArchive};
constexpr RowRun MemberLines{RunMode::MemberBatches};
// Extract, Newer and Overwrite share the letter E and differ only in the slash switch: /WP, /WO or
// /WA.
constexpr std::array<MenuRow, 7> UnpakMenu{{
    {"e   Extract", 1, "Extracts files from a PAK archive.", "E /WP", EachArchive, MemberLines},
    {"x   Move", 1, "Extracts files from a PAK archive, then removes them.", "X /WP", EachArchive, MemberLines},
    {"n   Newer", 1, "Extracts only if PAK archive is new than one on disk.", "E /WO", EachArchive, MemberLines},
    {"o   Overwrite", 1, "Extracts and overwrites any existing files.", "E /WA", EachArchive, MemberLines},
    {"v   View Remarks", 1, "View PAK file contents, including remarks.", "V /R", EachArchive, MemberLines},
    {"t   Test", 1, "Test integrity of files in a PAK archive.", "T", EachArchive, MemberLines},
    {"d   Delete", 1, "Revises remarks in a PAK archivem.", "D", EachArchive, MemberLines},
}};

}  // namespace

// The remarks row takes its text from the setting, not from the table. The second blank before ON
// keeps both texts 22 characters long.
std::string PakItemText(std::string_view text, std::int32_t key) {
  if (key == RemarksItem) return Settings.PakRemarks ? " r   Add Remarks =  ON" : " r   Add Remarks = OFF";
  return std::string(text);
}

// Backspace in the add menu shows the command keys.
const ArchiverProfile PakProfile{
    .System = "PAK",
    .Extension = "PAK",
    .UpdatePrefix = "PAK U ",
    .Password = PasswordForm::SlashG,
    .Add = {" PAK Options ", "PAK", PakMenu, PakItemText, true},
    .Extract = {" UNPAK Options ", "PAK", UnpakMenu},
    .AddOptions = RemarksSwitch,
    .DialogExtension = ".PAK",
    .MembersIntoTarget = true,
};
