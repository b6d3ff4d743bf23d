// What the ARC family programs (ARC, ARCA, ARCE, PKPAK, PKUNPAK, PAK) share: finding the
// archive, choosing members, extracting, testing, listing, and adding or deleting through the
// engine's safe writer. Each program's main turns its own command line into these requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arc_archive.h"

namespace arctool {

// Exit statuses: the system never examines them, a shell script may.
constexpr int ExitOk = 0;
constexpr int ExitSomeFailed = 1;  // a member or file failed; the rest was done
constexpr int ExitFatal = 2;       // bad command line, no archive, nothing done

// The program's name for its messages ("ARC", "PKUNPAK", ...).
void SetProgramName(const char* name);
const char* ProgramName();
// "PROGRAM: text" on standard error (standard output may carry member data).
void Complain(const std::string& text);

struct ArchiveName {
  std::string DosPath;  // as resolved, with the extension
  std::string HostPath;
  bool Exists = false;
};

// The archive word of a command line. Without an extension, defaultExt is added (".ARC",
// ".PAK"); when reading, alsoTry names another extension to look for (PAK reads ARC files).
// Returns 0 or a DOS error (2 archive not found when mustExist, 3 path not found, 15 drive),
// or ArchiveWordIsOption for a word that begins with "--".
constexpr int ArchiveWordIsOption = -1;
int ResolveArchive(const std::string& word, const char* defaultExt, bool mustExist, ArchiveName& out,
                   const char* alsoTry = nullptr);

// A member template of an extract command, possibly with the folder the members go to
// ("C:\OUT\*.*", "C:\OUT\README.TXT").
struct MemberPattern {
  std::string Pattern;
  std::string FolderDos;  // empty: the request's target folder
};

enum class Overwrite : uint8_t { Ask, Never, Always, IfNewer };
enum class ExtractMode : uint8_t { ToFiles, ToStdout, Test, ToPrinterText, ToPrinterBinary };

struct ExtractRequest {
  ExtractMode Mode = ExtractMode::ToFiles;
  std::vector<MemberPattern> Patterns;  // empty: every member
  std::string TargetDos;                // empty: the current directory
  Overwrite Policy = Overwrite::Ask;
  std::string Password;
  bool RemoveAfter = false;  // move out: delete the extracted members afterwards
  bool Quiet = false;
};

// True when the word names a folder: ends in "\" or ":", or is an existing directory.
bool IsFolderWord(const std::string& word);
// Sorts the words after the archive into member templates and the target folder (a folder
// word, wherever it stands). Returns false with a message for a target that does not exist.
bool SortExtractWords(const std::vector<std::string>& words, ExtractRequest& request);

int RunExtract(const ArchiveName& archive, const ExtractRequest& request);

// The member names among command words: folder words (a target) are dropped, and a folder
// in front of a name ("C:\OUT\A.TXT", as the member batches write them) is taken off.
std::vector<std::string> MemberNamesOf(const std::vector<std::string>& words);

enum class ListStyle : uint8_t { Brief, Verbose, Comments, Remarks };
// Lists the members that the words name (all when there are none).
int RunList(const ArchiveName& archive, const std::vector<std::string>& words, ListStyle style);

enum class AddKind : uint8_t { Add, Freshen, Update, Changed };

struct AddRequest {
  AddKind Kind = AddKind::Add;
  std::vector<std::string> FileSpecs;  // DOS file patterns; empty: "*.*"
  bool Move = false;                   // delete the added files after success
  bool Append = false;                 // no name order and no replacing (ARCA)
  unsigned Methods = arc::kClassicMethods;
  std::string Password;
  arc::TrailerKind Trailer = arc::TrailerKind::None;  // of a new archive
  bool AskArchiveComment = false;                     // PKPAK -ax
  bool AskFileComments = false;                       // PKPAK -ac
  bool AskRemarks = false;                            // PAK /R
};

int RunAdd(const ArchiveName& archive, const AddRequest& request);
// Deletes the members that the words name; without names nothing is deleted.
int RunDelete(const ArchiveName& archive, const std::vector<std::string>& words);

// Splits a command word of the classic form ("-axcgSECRET", "eo", "agpw") into its letters
// (dashes and slashes dropped) and the password that follows the first "g".
void SplitCommandWord(const std::string& word, std::string& letters, std::string& password);

// Makes the DOS view from the environment; complains and returns false when it cannot.
bool StartTool(const char* name);

}  // namespace arctool
