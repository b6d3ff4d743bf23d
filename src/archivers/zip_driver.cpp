#include "archivers/zip_driver.h"

#include <array>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"

namespace {

enum ZipItem : std::int32_t { AsciiFactorItem = 6, BinFactorItem = 7, CommentItem = 8 };
constexpr std::int32_t LastOperationItem = 5;
constexpr std::int32_t MoveItem = 5;
constexpr std::int32_t DeleteItem = 6;

constexpr std::array<OptionItem, 8> ZipMenu{{
    {"-a  Add to archive", 2, "Adds tagged files to a ZIP archive.", "-a "},
    {"-f  Freshen archive", 2, "If tagged files in ZIP archive, then freshens the archive.", "-f "},
    {"-u  Update archive", 2, "Update files in ZIP archive", "-u "},
    {"-i  Add changed files", 2, "Add changed files (archive bit set) to ZIP archive.", "-i "},
    {"-m  Move to archive", 2, "Move files to ZIP archive, then delete them.", "-m "},
    {"ASCII compression = 2", 2, "Compression factor option for ASCII files.", ""},
    {"BIN   compression = 2", 1, "Compression factor option for BIN files.", ""},
    {"-z  Zip comment   OFF", 2, "If on, ZIP will prompt for archive file comment.", ""},
}};

// The factor each EXTRA item sets: 'A' items only from the ASCII item, 'B' items only from BIN.
struct ExtraEffect {
  char Applies;  // 'A', 'B' or 0 (none)
  const char* Factor;
};

constexpr std::array<OptionItem, 11> ExtraMenu{{
    {"A -a1  ASCII 1", 1, "ASCII file compression factor 1.", ""},
    {"B -a2  ASCII 2", 1, "ASCII file compression factor 2.", ""},
    {"C -a3  ASCII 3", 1, "ASCII file oompression factor 3.", ""},
    {"D -a4  ASCII 4", 1, "ASCII file oompression factor 4.", ""},
    {"E -a0  ASCII 0", 1, "Do not pass ASCII compression factor switch (no EA).", ""},
    {"F -b1  BIN 1", 1, "BIN file compression factor 1.", ""},
    {"G -b2  BIN 2", 1, "BIN file compression factor 2.", ""},
    {"H -b3  BIN 3", 1, "BIN file compression factor 3.", ""},
    {"I -b4  BIN 4", 1, "BIN file compression factor 4.", ""},
    {"J -b0  BIN 0", 1, "Do not pass BIN commpression factor switch (no EB).", ""},
    {"Z -z   ZIP Comment OFF", 1, "Toggle option to add ZIP file comment.", ""},
}};

constexpr std::array<ExtraEffect, 11> ExtraEffects{{
    {'A', "-EA1"}, {'A', "-EA2"}, {'A', "-EA3"}, {'A', "-EA4"}, {'A', ""},
    {'B', "-EB1"}, {'B', "-EB2"}, {'B', "-EB3"}, {'B', "-EB4"}, {'B', ""},
    {0, ""},
}};

constexpr std::uint8_t ExtraMenuLeft = 32;
constexpr std::uint8_t ExtraMenuTop = 4;

constexpr std::array<OptionItem, 8> UnzipMenu{{
    {"-x   Extract Files", 2, "Extracts files from a ZIP archive.", "-x "},
    {"-o   Overwrite", 2, "Extracts files from a ZIP archive, overwrites existing files.", "-o "},
    {"-n   Newer", 2, "Extracts only if files in archive are newer.", "-n "},
    {"-pa  Printer - ASCII", 3, "Extract files to the printer in the ASCII mode.", "-pa "},
    {"-pb  Printer - BIN", 3, "Extract files to the printer in the BINARY mode.", "-pb "},
    {"-d   Delete", 2, "Delete tagged files inside a ZIP archive.", "-d "},
    {"-t   Test", 2, "Test archive for integrity.", "-t "},
    {"-v   View", 2, "View ZIP file - shows ZIP file comment", "-v "},
}};

char FactorDigit(const PString<8>& factor) { return factor.Length() >= 4 ? factor.View()[3] : '0'; }

// The EXTRA menu over the PKZIP menu, for the factor item that opened it.
void RunExtraMenu(std::int32_t openedFrom) {
  PopupMenu* extra = BuildOptionMenu(ExtraMenu, " EXTRA Options ", ExtraMenuLeft, ExtraMenuTop, nullptr);
  MenuChoice choice = RunOptionMenu(extra);
  if (choice.Item >= 1 && choice.Item <= static_cast<std::int32_t>(ExtraEffects.size())) {
    const ExtraEffect& effect = ExtraEffects[static_cast<std::size_t>(choice.Item - 1)];
    if (effect.Applies == 'A' && openedFrom == AsciiFactorItem) Settings.ZipTextFactor = effect.Factor;
    if (effect.Applies == 'B' && openedFrom == BinFactorItem) Settings.ZipBinFactor = effect.Factor;
  }
  if (extra) {
    EraseMenu(extra, false);
    DisposeMenu(extra);
  }
}

// The operation chosen in the PKZIP menu (1 to 5), 0 when the command is cancelled.
std::int32_t ChooseZipOperation() {
  PopupMenu* menu = BuildOptionMenu(ZipMenu, " PKZIP Options ", OptionMenuLeft, OptionMenuTop, ZipItemText);
  std::int32_t operation = 0;
  while (true) {
    MenuChoice choice = RunOptionMenu(menu);
    if (choice.Item == AsciiFactorItem || choice.Item == BinFactorItem) {
      RunExtraMenu(choice.Item);
      continue;
    }
    if (choice.Item == CommentItem) {
      Settings.ZipComment = Settings.ZipComment ? 0 : 1;
      continue;
    }
    if (choice.Item >= 1 && choice.Item <= LastOperationItem) operation = choice.Item;
    break;
  }
  CloseOptionMenu(menu);
  return operation;
}

}  // namespace

std::string ZipItemText(std::string_view text, std::int32_t key) {
  switch (key) {
    case AsciiFactorItem: return std::string(" ASCII compression = ") + FactorDigit(Settings.ZipTextFactor) + " ";
    case BinFactorItem: return std::string(" BIN   compression = ") + FactorDigit(Settings.ZipBinFactor) + " ";
    case CommentItem: return Settings.ZipComment ? " -z  Zip comment    ON" : " -z Zip comment    OFF";
    default: return std::string(text);
  }
}

std::string ZipOptionsText() {
  std::string options = Settings.ZipTextFactor.Str();
  if (!Settings.ZipBinFactor.Empty()) options += " " + Settings.ZipBinFactor.Str();
  if (Settings.ZipComment) options += " -z";
  return CutText(options, 12);
}

void ZipAdd(std::uint16_t entryCount) {
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return;
  std::int32_t operation = ChooseZipOperation();
  if (operation == 0) return;
  if (operation == MoveItem) ArchiveRun.FilesMoved = true;
  std::string command = CommandText(std::string("PKZIP ") + ZipMenu[static_cast<std::size_t>(operation - 1)].Switch +
                                    ZipOptionsText());
  // PKZIP takes no password: the user who asked for one must know the archive is open to all.
  const BatchNote note(Settings.UsePassword ? UnencryptedZipNote : "");
  if (ArchiveRun.SingleArchives) {
    RunSingleArchives(command, entryCount);
    return;
  }
  RunWithResponseFile(CommandText(command + " " + archive), entryCount, false, false);
}

void ZipExtract(std::uint16_t entryCount) {
  const std::int32_t item = ChooseOption(UnzipMenu, " PKUNZIP Options ");
  if (item == 0) return;
  const std::string option = UnzipMenu[static_cast<std::size_t>(item - 1)].Switch;
  if (ArchiveRun.TaggedCount == 0) {
    RunPerArchive(CommandText("PKUNZIP " + option), entryCount);
    return;
  }
  if (item == DeleteItem) {
    RunWithResponseFile("PKZIP -d ", ArchiveRun.MemberCount, true, true);
    return;
  }
  RunWithResponseFile(CommandText("PKUNZIP " + option + CheckedArchive.Str()), ArchiveRun.MemberCount, true, false);
}
