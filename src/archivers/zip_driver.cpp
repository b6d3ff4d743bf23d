/*
 * Describes PKZIP and PKUNZIP to the shared archiver code through menu tables and a few functions.
 * A row of the add menu either holds an operation switch and a run, or has neither and names a
 * function that changes a setting. The two factor rows open a second menu, whose choice is stored
 * in Settings as a ready switch such as "-EA3". Those settings are read back both for the text the
 * rows show and for the options of the add command, so a new choice needs no further update.
 */
#include "archivers/zip_driver.h"

#include <array>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"

namespace {

// Places of the three setting rows in ZipMenu, counted from 1. They must move with the rows, since
// both the item texts and the check on which row opened the EXTRA menu go by them.
enum ZipItem : std::int32_t { AsciiFactorItem = 6, BinFactorItem = 7, CommentItem = 8 };

// Declared ahead because ZipMenu holds their addresses, while their bodies need the EXTRA menu's
// tables further down.
void OpenAsciiFactors();
void OpenBinFactors();
void ToggleComment() { Settings.ZipComment = Settings.ZipComment ? 0 : 1; }

constexpr RowRun Listed{RunMode::ResponseFile};

// The operation switches carry the blank that parts them from the options.
constexpr std::array<MenuRow, 8> ZipMenu{{
    {"-a  Add to archive", 2, "Adds tagged files to a ZIP archive.", "-a ", Listed},
    {"-f  Freshen archive", 2, "If tagged files in ZIP archive, then freshens the archive.", "-f ", Listed},
    {"-u  Update archive", 2, "Update files in ZIP archive", "-u ", Listed},
    // PKZIP finds the changed files itself.
    {"-i  Add changed files", 2, "Add changed files (archive bit set) to ZIP archive.", "-i ", {RunMode::Alone}},
    {"-m  Move to archive", 2, "Move files to ZIP archive, then delete them.", "-m ", Listed, {}, true},
    {"ASCII compression = 2", 2, "Compression factor option for ASCII files.", "", {}, {}, false, OpenAsciiFactors},
    {"BIN   compression = 2", 1, "Compression factor option for BIN files.", "", {}, {}, false, OpenBinFactors},
    {"-z  Zip comment   OFF", 2, "If on, ZIP will prompt for archive file comment.", "", {}, {}, false, ToggleComment},
}};

// The factor each EXTRA item sets: 'A' items only from the ASCII item, 'B' items only from BIN.
struct ExtraEffect {
  char Applies;  // 'A', 'B' or 0 (none)
  const char* Factor;
};

// Row n here takes its effect from entry n of ExtraEffects, so the two tables must keep the same
// length and order.
constexpr std::array<MenuRow, 11> ExtraMenu{{
    {"A -a1  ASCII 1", 1, "ASCII file compression factor 1."},
    {"B -a2  ASCII 2", 1, "ASCII file compression factor 2."},
    {"C -a3  ASCII 3", 1, "ASCII file oompression factor 3."},
    {"D -a4  ASCII 4", 1, "ASCII file oompression factor 4."},
    {"E -a0  ASCII 0", 1, "Do not pass ASCII compression factor switch (no EA)."},
    {"F -b1  BIN 1", 1, "BIN file compression factor 1."},
    {"G -b2  BIN 2", 1, "BIN file compression factor 2."},
    {"H -b3  BIN 3", 1, "BIN file compression factor 3."},
    {"I -b4  BIN 4", 1, "BIN file compression factor 4."},
    {"J -b0  BIN 0", 1, "Do not pass BIN commpression factor switch (no EB)."},
    {"Z -z   ZIP Comment OFF", 1, "Toggle option to add ZIP file comment."},
}};

// An empty factor is a real choice: it clears the stored switch, so PKZIP gets none for that kind
// of file.
constexpr std::array<ExtraEffect, 11> ExtraEffects{{
    {'A', "-EA1"},
    {'A', "-EA2"},
    {'A', "-EA3"},
    {'A', "-EA4"},
    {'A', ""},
    {'B', "-EB1"},
    {'B', "-EB2"},
    {'B', "-EB3"},
    {'B', "-EB4"},
    {'B', ""},
    {0, ""},
}};

constexpr std::uint8_t ExtraMenuLeft = 32;
constexpr std::uint8_t ExtraMenuTop = 4;

// Tagged archives one by one; members through the response file, deleted by PKZIP.
constexpr RowRun EachArchive{RunMode::PerArchive};
// When members are deleted, the archive's path is joined straight onto the command, so the blank
// that ends "-d " is what keeps switch and path apart.
constexpr std::array<MenuRow, 8> UnzipMenu{{
    {"-x   Extract Files", 2, "Extracts files from a ZIP archive.", "-x ", EachArchive, Listed},
    {"-o   Overwrite", 2, "Extracts files from a ZIP archive, overwrites existing files.", "-o ", EachArchive, Listed},
    {"-n   Newer", 2, "Extracts only if files in archive are newer.", "-n ", EachArchive, Listed},
    {"-pa  Printer - ASCII", 3, "Extract files to the printer in the ASCII mode.", "-pa ", EachArchive, Listed},
    {"-pb  Printer - BIN", 3, "Extract files to the printer in the BINARY mode.", "-pb ", EachArchive, Listed},
    {"-d   Delete",
     2,
     "Delete tagged files inside a ZIP archive.",
     "-d ",
     EachArchive,
     {RunMode::ResponseDelete, "PKZIP"}},
    {"-t   Test", 2, "Test archive for integrity.", "-t ", EachArchive, Listed},
    {"-v   View", 2, "View ZIP file - shows ZIP file comment", "-v ", EachArchive, Listed},
}};

// The digit is the fourth character of the stored switch: "-EB3" gives '3'. An empty factor is too
// short to index and shows as '0', matching the menu's "-a0" and "-b0" rows.
char FactorDigit(const PString<8>& factor) { return factor.Length() >= 4 ? factor.View()[3] : '0'; }

// The EXTRA menu over the PKZIP menu, for the factor item that opened it.
void RunExtraMenu(std::int32_t openedFrom) {
  PopupMenu* extra = BuildOptionMenu(ExtraMenu, " EXTRA Options ", ExtraMenuLeft, ExtraMenuTop, nullptr);
  MenuChoice choice = RunOptionMenu(extra);
  // Items count from 1 and the table from 0, so the range is checked before the index is made; a
  // result outside it leaves both factors as they were.
  if (choice.Item >= 1 && choice.Item <= static_cast<std::int32_t>(ExtraEffects.size())) {
    const ExtraEffect& effect = ExtraEffects[static_cast<std::size_t>(choice.Item - 1)];
    // For example, item 8 is a 'B' entry with "-EB3": opened from the BIN row it sets
    // ZipBinFactor, opened from the ASCII row it changes nothing.
    if (effect.Applies == 'A' && openedFrom == AsciiFactorItem) Settings.ZipTextFactor = effect.Factor;
    if (effect.Applies == 'B' && openedFrom == BinFactorItem) Settings.ZipBinFactor = effect.Factor;
  }
  if (extra) {
    // The menu is taken off the screen while it still exists, and only then disposed of.
    EraseMenu(extra, false);
    DisposeMenu(extra);
  }
}

void OpenAsciiFactors() { RunExtraMenu(AsciiFactorItem); }
void OpenBinFactors() { RunExtraMenu(BinFactorItem); }

}  // namespace

std::string ZipItemText(std::string_view text, std::int32_t key) {
  switch (key) {
    case AsciiFactorItem: return std::string(" ASCII compression = ") + FactorDigit(Settings.ZipTextFactor) + " ";
    case BinFactorItem: return std::string(" BIN   compression = ") + FactorDigit(Settings.ZipBinFactor) + " ";
    // The OFF text has one blank fewer after "-z", which keeps both texts 22 characters long.
    case CommentItem: return Settings.ZipComment ? " -z  Zip comment    ON" : " -z Zip comment    OFF";
    default: return std::string(text);
  }
}

std::string ZipOptionsText() {
  std::string options = Settings.ZipTextFactor.Str();
  // The blank goes in front of each later switch, so with no ASCII factor the text begins with a
  // blank, as in " -EB2".
  if (!Settings.ZipBinFactor.Empty()) options += " " + Settings.ZipBinFactor.Str();
  if (Settings.ZipComment) options += " -z";
  // The longest combination, "-EA4 -EB4 -z", is exactly 12 characters, so nothing is cut today; a
  // further switch would need a higher limit.
  return CutText(options, 12);
}

// No password: PKZIP takes none, and a user who asked for one must know the archive is open
// to all. The switches end in their own blank.
const ArchiverProfile PkzipProfile{
    .System = "PKZIP",
    .Extension = "ZIP",
    .UpdatePrefix = "PKZIP -u ",
    .Password = PasswordForm::None,
    .Add = {" PKZIP Options ", "PKZIP", ZipMenu, ZipItemText},
    .Extract = {" PKUNZIP Options ", "PKUNZIP", UnzipMenu},
    .AddOptions = ZipOptionsText,
    .NoPasswordNote = UnencryptedZipNote,
    .SwitchBlank = "",
};
