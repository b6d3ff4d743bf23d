#include "archivers/arc_driver.h"

#include <array>

#include "archivers/archiver_profiles.h"

namespace {

constexpr RowRun Listed{RunMode::ResponseFile};
constexpr RowRun EachArchive{RunMode::PerArchive};
constexpr RowRun MemberLines{RunMode::MemberBatches};

constexpr std::array<MenuRow, 4> ArcAddMenu{{
    {"-a   Add to archive", 2, "Adds tagged files to archive.", "-a", Listed},
    {"-f   Freshen archive", 2, "If tagged files in archive, then freshens the archive.", "-f", Listed},
    {"-u   Update archive", 2, "Update files in archive", "-u", Listed},
    {"-m   Move to archive", 2, "Move files to archive, then delete them.", "-m", Listed, {}, true},
}};

// ARC's own command letters, without a dash, whatever the labels show. Members are extracted
// from command lines and deleted through the response file.
constexpr std::array<MenuRow, 5> ArcExtractMenu{{
    {"-x   Extract", 2, "Extracts files from an ARC archive.", "e", EachArchive, MemberLines},
    {"-o   Overwrite", 2, "Extracts and overwrites existing files from ARC archive.", "eo", EachArchive, MemberLines},
    {"-t   Test", 2, "Test integrity of files in an ARC archive", "t", EachArchive, MemberLines},
    {"-p   Std. Output", 2, "Extract files from an ARC archive to standard output device.", "p", EachArchive,
     MemberLines},
    {"-d   Delete", 2, "Delete (remove) files from an ARC archive file.", "d", EachArchive, {RunMode::ResponseDelete}},
}};

// A move is ARCA's " /D" at the end of every call.
constexpr std::array<MenuRow, 2> ArcaAddMenu{{
    {"a   Add to archive", 1, "Adds tagged files to archive.", "", {RunMode::FileBatches}},
    {"m   Move to archive", 1, "Move files to archive, then delete them.", "", {RunMode::MovingBatches}, {}, true},
}};

// The switch is what ARCE gets at the end of every call.
constexpr std::array<MenuRow, 4> ArceExtractMenu{{
    {"x   Extract Files", 1, "Extracts files from ARCA archive.", "", EachArchive, MemberLines},
    {"r   Reuse Files", 1, "Extracts files from ARCA archive, replacing existing files.", " /R", EachArchive,
     MemberLines},
    {"p   Standard Out", 1, "Extracts files from ARCA archive to standard output device.", " /P", EachArchive,
     MemberLines},
    {"t   Test Integrety", 1, "Tests files in an ARCA archive.", " /T", EachArchive, MemberLines},
}};

}  // namespace

const ArchiverProfile ArcProfile{
    .System = "ARC",
    .Extension = "ARC",
    .UpdatePrefix = "ARC u ",
    .Password = PasswordForm::AppendedG,
    .Add = {" ARC Options ", "ARC", ArcAddMenu},
    .Extract = {" ARC Options ", "ARC", ArcExtractMenu},
    // ARC takes its target directory as a file pattern in it ("C:\OUT\*.*").
    .TargetFiles = "*.*",
    .MembersIntoTarget = true,
};

// ARCA and ARCE take no password.
const ArchiverProfile ArcaProfile{
    .System = "ARCA",
    .Extension = "ARC",
    .UpdatePrefix = "ARCA ",
    .Password = PasswordForm::None,
    .Add = {" ARCA Options ", "ARCA", ArcaAddMenu},
    .Extract = {" ARCE Options ", "ARCE", ArceExtractMenu},
    .SwitchAtEnd = true,
    .SingleRunMovesFiles = true,
};
