/*
 * Describes the PKPAK and PKUNPAK pair to the shared archiver code, purely as data. A row of the
 * unpacking menu carries two runs, the first for tagged archives and the second for members tagged
 * in the viewer. A run that names a program of its own uses that one instead of the menu's, which
 * is how the erase and comment rows reach PKPAK from a menu that otherwise starts PKUNPAK.
 */
#include "archivers/pkpak_driver.h"

#include <array>

#include "archivers/archiver_profiles.h"

namespace {

// The names go into one list file and the archiver is called once, so the number of tagged files
// does not lengthen the command line.
constexpr RowRun Listed{RunMode::ResponseFile};
// One call for each tagged archive; here the tags stand for whole archives, not for names inside
// one.
constexpr RowRun EachArchive{RunMode::PerArchive};

// Item 4 shows "-axk" but passes "-axc". "-i" goes through the response file like the rest.
constexpr std::array<MenuRow, 8> PkpakMenu{{
    {"-a   Add to ARChive", 2, "Adds tagged files to PK ARChive.", "-a", Listed},
    {"-ax  Add with comment", 3, "Adds tagged files to PK ARChive and prompts for ARChive comment", "-ax", Listed},
    {"-ac  Add with comments", 3, "Adds tagged files to PK ARChive, prompts for file comments.", "-ac", Listed},
    {"-axk Add with comments", 4, "Adds files, prompts for PK ARChive and file comments.", "-axc", Listed},
    {"-f   Freshen ARChive", 2, "If tagged files in ARChive, then freshens the ARChive.", "-f", Listed},
    {"-u   Update ARChive", 2, "Update files in ARChive", "-u", Listed},
    {"-i   Add changed files", 2, "Add changed files to ARChive.", "-i", Listed},
    {"-m   Move to ARChive", 2, "Move files to ARChive, then delete them.", "-m", Listed, {}, true},
}};

// PKPAK itself erases members and shows comments: archive by archive, and with members tagged
// once, for the viewer's archive.
constexpr std::array<MenuRow, 8> PkunpakMenu{{
    {"-x   Extract Files", 2, "Extracts files from a PK archive.", "-x", EachArchive, Listed},
    {"-r   Replace", 2, "Extracts files from a PK ARChive, overwrites existing files.", "-r", EachArchive, Listed},
    {"-n   Newer", 2, "Extracts only if files in PK ARChive are newer.", "-n", EachArchive, Listed},
    {"-pa  Printer - ASCII", 3, "Extract files to the printer in the ASCII mode.", "-pa", EachArchive, Listed},
    {"-pb  Printer - BIN", 3, "Extract files to the printer in the BINARY mode.", "-pb", EachArchive, Listed},
    {"-t   Test", 2, "Test PK ARChive for integrity.", "-t", EachArchive, Listed},
    {"-e   Erase",
     2,
     "Erase (delete) files from a PK ARChive file.",
     "-d",
     EachArchive,
     {RunMode::MemberBatches, "PKPAK"}},
    {"-v   View Comments",
     2,
     "View individual file comments.",
     "-vc",
     {RunMode::PerFile, "PKPAK"},
     {RunMode::OneCommand, "PKPAK"}},
}};

}  // namespace

// No SwitchBlank is set here, unlike a profile whose switches end in their own blank: the switches
// in both tables are bare, as in "-a".
const ArchiverProfile PkpakProfile{
    .System = "PKPAK",
    .Extension = "ARC",
    .UpdatePrefix = "PKPAK -u ",
    .Password = PasswordForm::AppendedG,
    .Add = {" PKPAK Options ", "PKPAK", PkpakMenu},
    .Extract = {" PKUNPAK Options ", "PKUNPAK", PkunpakMenu},
};
