#include "archivers/other_driver.h"

#include <array>

#include "archive/other_directory.h"
#include "archivers/archiver_profiles.h"
#include "archivers/driver_flow.h"

namespace {

// Extraction first, as in every extract menu. A whole archive keeps its folders below the
// target (a source tree holds many files of one name); tagged members come out as the viewer
// lists them, by their own names, all of them in one call through the response file.
constexpr RowRun EachArchiveWithFolders{RunMode::PerArchive, "XTRACT -d"};
constexpr RowRun EachArchive{RunMode::PerArchive};
// -e: each listed name takes its own member alone, as stored (no wildcard, folder or bare name).
constexpr RowRun Listed{RunMode::ResponseFile, "XTRACT -e"};
constexpr std::array<MenuRow, 4> OtherMenu{{
    {"-x   Extract Files", 2, "Extracts files from the archive.", "-x ", EachArchiveWithFolders, Listed},
    {"-o   Overwrite", 2, "Extracts files from the archive, overwrites existing files.", "-o ", EachArchiveWithFolders,
     Listed},
    {"-n   Newer", 2, "Extracts only if files in archive are newer.", "-n ", EachArchiveWithFolders, Listed},
    {"-t   Test", 2, "Test archive for integrity.", "-t ", EachArchive, Listed},
}};

// The switches end in their own blank; no password: these archives are read as they are.
const ArchiverProfile OtherProfile{
    .System = OtherProgram,
    .Extension = "",
    .UpdatePrefix = nullptr,
    .Password = PasswordForm::None,
    .Extract = {" XTRACT Options ", OtherProgram, OtherMenu},
    .SwitchBlank = "",
};

}  // namespace

void OtherExtract(std::uint16_t entryCount) { ExtractWithSystem(OtherProfile, entryCount); }
