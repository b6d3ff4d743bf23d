#include "archivers/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "core/settings.h"
#include "archive/other_directory.h"
#include "archive/zip_local_headers.h"
#include "archivers/batch_runners.h"
#include "archivers/response_file.h"
#include "archivers/zip_driver.h"
#include "core/file_list.h"
#include "platform/dos_errors.h"
#include "platform/host/dos.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_names.h"
#include "platform/run_program.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/strings.h"

namespace {

constexpr ConvertDirection Directions[] = {
    {"Converting .ARC files to .ZIP files.", ".ZIP", "PKUNPAK", {"ARC", nullptr}, true, nullptr},
    {"Converting .ZIP files to .ARC files.", ".ARC", "PKUNZIP", {"ZIP", nullptr}, false, "ARC"},
    {"Converting .PAK files to .ZIP files.", ".ZIP", "PAK", {"PAK", "ARC"}, true, nullptr},
    {"Converting .ZIP files to .PAK files.", ".PAK", "PKUNZIP", {"ZIP", nullptr}, false, "PAK"},
    {"Converting archives of other formats to .ZIP files.", ".ZIP", "XTRACT", {nullptr, nullptr}, true, nullptr, true},
    {"Converting archives of other formats to .ARC files.", ".ARC", "XTRACT", {nullptr, nullptr}, false, "ARC", true},
    {"Converting archives of other formats to .PAK files.", ".PAK", "XTRACT", {nullptr, nullptr}, false, "PAK", true},
};

constexpr std::size_t PathLimit = 79;
constexpr std::size_t DatePathLimit = 64;
constexpr std::size_t NameLimit = 12;
constexpr std::int32_t OwnTempDirTries = 99;  // "$!$99" at the most
constexpr std::uint8_t Bell = 7;

// The working state of one run.
struct ConvertRun {
  std::string ExtractCommand;
  std::string AddCommand;
  const ConvertDirection* Direction = nullptr;
  std::string TempDir;  // made fresh for the run, inside the settings' directory or the current one
  std::string SourceDir;
  std::string TargetDir;
  std::string NewName;
  bool Convertible = false;
  bool Abort = false;
  std::uint16_t Converted = 0;
  std::uint32_t ShortForms = 0;  // names the ARC or PAK target holds in their 8.3 form
};
ConvertRun Run;

void EndLine() { WriteConsoleLine(""); }

// A message that ends in the bell, as every error of the conversion does.
void WriteWithBell(std::string_view text) {
  WriteConsoleText(text);
  WriteConsoleChar(Bell);
  EndLine();
}

void RemoveTempDir() {
  DosRmDir(Run.TempDir);
  TakeErrorCode();
}

std::string ExtensionOf(const FileEntry& entry) { return std::string(entry.Ext, strnlen(entry.Ext, sizeof entry.Ext)); }

bool EntryTagged(std::uint16_t i) { return TagFlags && i >= 1 && i <= Settings.FileLimitInUse && TagFlags[i - 1]; }

const FileEntry& Entry(std::uint16_t i) { return LeftPanel.Files[i - 1]; }

// The temporary directory is emptied through the DOS file-control-block delete of every name
// in the current directory; DOS reports no file deleted as a failure, an empty directory too.
// The folders our extractor made below the temporary directory (an archive's tree), removed
// with everything in them before the files are deleted. The directory is the run's own, made
// empty, so all it holds came from the extraction.
bool RemoveExtractedFolders() {
  std::string hostDir;
  std::vector<DosNamedEntry> entries;
  if (DosToHostPath(Run.TempDir, hostDir, true) != 0 || ListDosFolder(hostDir, entries) != 0) return false;
  bool removed = false;
  for (const DosNamedEntry& entry : entries) {
    const std::string path = JoinHost(hostDir, entry.HostName);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::error_code failed;
    removed = std::filesystem::remove_all(path, failed) > 0 || removed;
  }
  ForgetDosNames();
  return removed;
}

void EmptyTempDir() {
  // An archive's tree counts as deleted as its files do.
  const bool folders = Run.Direction && Run.Direction->OtherSource && RemoveExtractedFolders();
  const std::string full = ExpandPath(Run.TempDir);
  const int drive = full.size() >= 2 && full[1] == ':' ? (full[0] & 0xDF) - 'A' + 1 : 0;
  const std::string remembered = DosCurDirOf(drive);
  bool deleted = false;
  if (DosChDir(Run.TempDir) == 0) {
    deleted = DosFcbDeleteAll(full) == 0 || folders;
    if (!remembered.empty()) DosChDir(remembered);
  }
  TakeErrorCode();
  if (deleted) return;
  WriteWithBell("ERROR in deleting temporary files - aborting!");
  Run.Abort = true;
  RemoveTempDir();
}

void CheckConvertible(std::uint16_t i) {
  Run.Convertible = true;
  const std::string ext = ExtensionOf(Entry(i));
  for (const char* accepted : Run.Direction->Accepted)
    if (accepted && ext == accepted) return;
  if (Run.Direction->OtherSource && IsOtherArchiveFile(WithBackslash(Run.SourceDir) + EntryFileName(Entry(i)))) return;
  WriteConsoleLine(std::string("Files tagged are NOT compatible for conversion by ") + Run.Direction->Extractor);
  RemoveTempDir();
  WriteWithBell("Any key continues...");
  ReadKeyCode();
  EndLine();
  Run.Convertible = false;
  Run.Abort = true;
}

void RestoreArchiveDate(std::uint16_t i) {
  const std::string path = CutText(WithBackslash(Run.TargetDir) + Run.NewName, DatePathLimit);
  EndLine();
  WriteConsoleText("Resetting " + path + " date/time stamp.");
  EndLine();
  EndLine();
  const FileEntry& source = Entry(i);
  const std::uint32_t stamp = static_cast<std::uint32_t>(source.Date) << 16 | source.Time;
  std::uint16_t handle = 0;
  bool done = DosOpen(path, DosOpenRead, handle) == 0;
  if (done) {
    done = DosSetFileTime(handle, stamp) == 0;
    DosClose(handle);
  }
  TakeErrorCode();
  if (done) return;
  WriteWithBell("ERROR in resetting date/time stamp for " + path);
  Run.Abort = true;
}

// The extracted names that an ARC or PAK header cannot hold as they are, counted before the
// pack. A dot-file, hidden to DOS and so passed over by the pack's "*.*", is first renamed in
// our own temporary folder to the short form it is stored under.
void PrepareShortForms() {
  if (!Run.Direction->ShortFormat) return;
  std::string hostDir;
  std::vector<DosNamedEntry> entries;
  if (DosToHostPath(Run.TempDir, hostDir, true) != 0 || ListDosFolder(hostDir, entries) != 0) return;
  for (const DosNamedEntry& entry : entries) {
    struct stat st;
    const std::string from = JoinHost(hostDir, entry.HostName);
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || entry.HostName == entry.DosName) continue;
    ++Run.ShortForms;
    if (entry.HostName.front() != '.') continue;
    DosNamesEdit edit;
    BeginDosNamesEdit(edit, hostDir);
    const bool renamed =
        renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, JoinHost(hostDir, entry.DosName).c_str(), RENAME_NOREPLACE) == 0;
    EndDosNamesEdit(edit, renamed ? entry.HostName : std::string(), renamed ? entry.DosName : std::string());
  }
}

// Said once for the run, and waited for, so that it is read even without the pause. It counts
// against the ZIP names: a dot-file renamed above is one of them, which the packer's own count
// cannot know.
void SayShortForms() {
  if (Run.ShortForms == 0) return;
  const std::string format = Run.Direction->ShortFormat;
  EndLine();
  const std::string tail = " (" + format + " names hold 12 characters).";
  WriteConsoleLine(Run.ShortForms == 1 ? "1 ZIP name was stored in its short form" + tail
                                       : NumToText(static_cast<std::int32_t>(Run.ShortForms)) +
                                             " ZIP names were stored in their short form" + tail);
  OweKeyWait();
}

// A line cut to the DOS limit would name another archive or directory than meant (deep
// directories): such an archive is not converted and the run ends.
bool FitsCommandLine(const std::string& line) {
  if (line.size() <= PathLimit) return true;
  WriteWithBell("ERROR: command line longer than 79 characters - aborting!");
  TellLongFolder(line, {Run.SourceDir, Run.TempDir});
  Run.Abort = true;
  RemoveTempDir();
  return false;
}

// The new archive's base name: the source's name up to its dot; for an archive of another
// format the host's own name up to its first dot when that is a DOS name (backup.tar.gz, shown
// as BACKUP~1.GZ, becomes BACKUP.ZIP).
std::string NewBaseName(const std::string& dosName) {
  std::string base = dosName.substr(0, dosName.find('.'));
  std::string host;
  if (!Run.Direction->OtherSource || DosToHostPath(WithBackslash(Run.SourceDir) + dosName, host, true) != 0)
    return base;
  std::string hostBase = host.substr(host.rfind('/') + 1);
  hostBase = ToUpper(hostBase.substr(0, hostBase.find('.')));
  return !hostBase.empty() && hostBase.size() <= 8 && IsDos83Name(hostBase) ? hostBase : base;
}

// The list of an archive's tree for the ZIP packer: beside the response file, as that is.
std::string TreeListPath() {
  if (ResponseFile.Empty()) FixResponseFilePath();
  return ResponseFile.Str();
}

// The files below the temporary directory, by their DOS paths relative to it, folders first
// by name as the extractor made them.
void ListTree(const std::string& hostDir, const std::string& dosPrefix, std::vector<std::string>& out) {
  std::vector<DosNamedEntry> entries;
  if (ListDosFolder(hostDir, entries) != 0) return;
  for (const DosNamedEntry& entry : entries) {
    struct stat st;
    const std::string path = JoinHost(hostDir, entry.HostName);
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListTree(path, dosPrefix + entry.DosName + "\\", out);
    else if (S_ISREG(st.st_mode))
      out.push_back(dosPrefix + entry.DosName);
  }
}

// The extracted tree into the ZIP archive with its folders: the packer runs in the temporary
// directory, so that the paths it stores begin below it, and reads the names from the list.
bool AddTree(const std::string& add) {
  std::string hostDir;
  std::vector<std::string> names;
  if (DosToHostPath(Run.TempDir, hostDir, true) == 0) ListTree(hostDir, "", names);
  const std::string list = TreeListPath();
  std::uint16_t handle = 0;
  if (DosCreate(list, 0, handle) != 0) {
    TakeErrorCode();
    WriteWithBell("Cannot write " + list);
    return false;
  }
  bool written = true;
  for (const std::string& name : names) {
    const std::string line = name + "\r\n";
    std::size_t done = 0;
    written = written && DosWrite(handle, line.data(), line.size(), done) == 0 && done == line.size();
  }
  DosClose(handle);
  const int drive = DosGetCurrentDrive();
  const std::string remembered = DosCurDirOf(drive + 1);
  const std::string full = ExpandPath(Run.TempDir);
  if (full.size() >= 2 && full[1] == ':') DosSelectDrive((full[0] & 0xDF) - 'A');
  bool added = false;
  if (written && DosChDir(Run.TempDir) == 0) added = RunBatchCall(add);
  DosSelectDrive(drive);
  if (!remembered.empty()) DosChDir(remembered);
  DosDelete(list);
  TakeErrorCode();
  return added;
}

// A ZIP's members of one name in different folders: extracted flat for an ARC or PAK target,
// they would meet in one file and all but one be lost. Found in the ZIP's directory before
// anything is extracted, named, and the archive is not converted.
bool ZipNamesClash(const std::string& name) {
  std::vector<std::string> members;
  if (!ReadZipFileNames(WithBackslash(Run.SourceDir) + name, members)) return false;
  std::map<std::string, std::string> taken;  // the name a flat extraction writes, the member that took it
  std::vector<std::string> clashes;
  for (const std::string& member : members) {
    const std::string flat = member.substr(member.rfind('/') + 1);
    const auto [owner, added] = taken.emplace(ToUpper(flat), member);
    if (!added && owner->second != member) clashes.push_back(member + " and " + owner->second + " are both " + flat);
  }
  if (clashes.empty()) return false;
  EndLine();
  WriteWithBell("ERROR: " + name + " has members of one name in two folders - not converted");
  constexpr std::size_t Shown = 5;
  for (std::size_t k = 0; k < clashes.size() && k < Shown; ++k) WriteConsoleLine(clashes[k]);
  if (clashes.size() > Shown)
    WriteConsoleLine("and " + NumToText(static_cast<std::int32_t>(clashes.size() - Shown)) + " more");
  OweKeyWait();
  return true;
}

// True when both archiver calls ended well; each is counted for the summary, and a failed one
// is waited for at the end even without pauses.
bool ConvertOne(std::uint16_t i) {
  const std::string name = EntryFileName(Entry(i));
  const std::string extract = Run.ExtractCommand + WithBackslash(Run.SourceDir) + name + " " + Run.TempDir;
  Run.NewName = CutText(NewBaseName(name) + Run.Direction->NewExtension, NameLimit);
  std::string add = Run.AddCommand;
  if (Run.Direction->ZipTarget) {
    if (Settings.ZipComment) add += " -z ";
    add += Settings.ZipTextFactor.Str() + " " + Settings.ZipBinFactor.Str() + " ";
  }
  const bool tree = Run.Direction->OtherSource && Run.Direction->ZipTarget;
  add += WithBackslash(Run.TargetDir) + Run.NewName + " " +
         (tree ? "@" + TreeListPath() : WithBackslash(Run.TempDir) + "*.*");
  if (!FitsCommandLine(extract) || !FitsCommandLine(add)) return false;
  if (!Run.Direction->ZipTarget && !Run.Direction->OtherSource && ZipNamesClash(name)) return false;

  EndLine();
  WriteConsoleLine("Temporary directory is " + Run.TempDir);
  // The archivers tell of their own failures on the screen; what they left is seen below.
  int extractCode = 0;
  const bool extracted = RunBatchCall(extract, extractCode);
  EndLine();
  if (Run.Direction->OtherSource && !tree && extractCode == OtherNameTakenExit) {
    // An ARC or PAK archive holds names without folders: made from what came out, it would
    // lack the members the extractor refused and named above. The target is left as it was.
    WriteWithBell("ERROR: " + name + " has members of one name in two folders - not converted");
    WriteConsoleLine("A .ZIP archive keeps their folders.");
    OweKeyWait();
    EmptyTempDir();
    return false;
  }
  PrepareShortForms();
  const bool added = tree ? AddTree(add) : RunBatchCall(add);

  if (Settings.KeepDateOnConvert) RestoreArchiveDate(i);
  EmptyTempDir();
  return extracted && added;
}

// The run's own directory, made new inside the settings' temporary directory or, when they
// name none, the current directory: whatever is there already is the user's and is left alone,
// so a name that is taken gives way to "$!$1", "$!$2" and so on.
bool MakeOwnTempDir() {
  const std::string base = WithBackslash(Settings.TempDir.Empty() ? DosCurDirOf(0) : Settings.TempDir.Str());
  for (std::int32_t n = 0; n <= OwnTempDirTries; ++n) {
    Run.TempDir = base + std::string(OwnTempDirName) + (n == 0 ? "" : NumToText(n));
    DosSearchRec found;
    const bool taken = DosFindFirst(Run.TempDir, 0x16, found) == 0;
    TakeErrorCode();
    if (taken) continue;
    if (DosMkDir(Run.TempDir) == 0) return true;
    TakeErrorCode();
    break;
  }
  WriteWithBell("ERROR in creating temporary directory named " + Run.TempDir);
  ReadKeyCode();
  return false;
}

}  // namespace

const ConvertDirection* DirectionOf(std::uint8_t code) {
  return code < std::size(Directions) ? &Directions[code] : nullptr;
}

void ConvertArchives(std::string_view extractCommand, std::string_view addCommand, std::uint8_t direction,
                     std::uint16_t n) {
  StartBatch();  // on the DOS screen the caller prepared
  Run = ConvertRun{};
  Run.Direction = DirectionOf(direction);
  if (!Run.Direction) return;
  Run.ExtractCommand = CutText(extractCommand, ConvertCommandLimit);
  Run.AddCommand = CutText(addCommand, ConvertCommandLimit);

  WriteConsoleLine(Run.Direction->Title);
  EndLine();
  if (Run.Direction->ZipTarget && Settings.UsePassword) {
    // The archives it read may have had a password; the ZIP archives it writes have none.
    WriteConsoleLine(UnencryptedZipNote);
    EndLine();
    OweKeyWait();
  }

  if (!MakeOwnTempDir()) return;

  Run.SourceDir = LeftDirectory();
  Run.TargetDir = RightDirectory();
  BatchStartMs = ClockMs();
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!Run.Convertible && EntryTagged(i)) CheckConvertible(i);
    if (EntryTagged(i) && Run.Convertible) {
      if (ConvertOne(i)) ++Run.Converted;
    }
    if (Run.Abort) {  // no summary; the run's directory goes when nothing is left in it
      RemoveTempDir();
      SayShortForms();
      return;
    }
  }
  RemoveTempDir();
  SayShortForms();
  BatchEndMs = ClockMs();
  EndOfBatch(Run.Converted);
}
