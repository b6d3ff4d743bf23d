// PKUNZIP.EXE: extracts, tests, lists, prints or shows members of a ZIP archive.
//   PKUNZIP [-x|-o|-n|-t|-v|-c|-C|-pa|-pb] [-d] archive[.ZIP] [members ...] [@list ...] [target\]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/console_prompt.h"
#include "common/file_args.h"
#include "common/host_folders.h"
#include "common/local_zone.h"
#include "common/switch_rows.h"
#include "common/tool_args.h"
#include "common/member_path.h"
#include "common/wildcard.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/host/printer.h"
#include "zip/zip_archive.h"
#include "common/shown_text.h"
#include "zip/zip_cmdline.h"
#include "zip/zip_extract.h"
#include "zip/zip_overlap.h"
#include "zip/zip_text.h"

namespace {

const char* const Usage =
    "Usage: PKUNZIP [-x|-o|-n|-t|-v|-c|-pa|-pb] [-d] archive[.ZIP] [members] [@list] [target\\]\n"
    "  -x extract, -o extract replacing existing files, -n extract newer members,\n"
    "  -t test, -v view, -c to standard output, -pa or -pb to the printer (text,\n"
    "  binary); -d keeps the members' folders below the target.\n";

// Console, PrintText and PrintBinary share RunCopyOut; Extract, Test and View each have a routine
// of their own.
enum class UnzipAction { Extract, Test, View, Console, PrintText, PrintBinary };
// In the switch table Ask also means that the switch says nothing about overwriting, so
// ParseRequest skips it there.
enum class Overwrite { Ask, Always, WhenNewer };

struct UnzipRequest {
  UnzipAction action = UnzipAction::Extract;
  Overwrite overwrite = Overwrite::Ask;
  bool folders = false;  // -d: restore stored folders under the target
  std::string archive;
  std::vector<std::string> names;  // member names or patterns; empty: every member
  std::string target;              // DOS folder; empty: the current directory
};

// -c and -C are both the console form: words match in any case.
constexpr SwitchRow<UnzipAction, Overwrite> Switches[] = {
    {"-x", false, UnzipAction::Extract, Overwrite::Ask},       {"-o", false, UnzipAction::Extract, Overwrite::Always},
    {"-n", false, UnzipAction::Extract, Overwrite::WhenNewer}, {"-t", true, UnzipAction::Test, Overwrite::Ask},
    {"-v", true, UnzipAction::View, Overwrite::Ask},           {"-c", true, UnzipAction::Console, Overwrite::Ask},
    {"-pa", true, UnzipAction::PrintText, Overwrite::Ask},     {"-pb", true, UnzipAction::PrintBinary, Overwrite::Ask},
};

// Messages of the console form go to the error stream: standard output carries the member.
FILE* Messages = stdout;

// Members are the reader's entries, by index: the directory is held once, names included.
using MemberList = std::vector<uint32_t>;

struct Members {
  const ZipLayout& layout;
  ZipEntry At(uint32_t i) const { return layout.Entries[i]; }
  std::string Name(uint32_t i) const { return EntryName(layout, layout.Entries[i]); }
  // What the archive holds the name to be (UTF-8): what extraction writes and listings show.
  std::string HostName(uint32_t i) const { return EntryHostName(layout, layout.Entries[i]); }
  bool IsFolder(uint32_t i) const { return ZipEntryIsFolder(layout, layout.Entries[i]); }
  // The name as the terminal may show it: no control byte from the archive reaches it.
  std::string Shown(uint32_t i) const { return ShownText(HostName(i), true); }
};

bool ParseRequest(const std::vector<std::string>& words, UnzipRequest& request, std::string& message) {
  std::vector<std::string> plain;
  SwitchesSeen seen;
  for (const std::string& word : words) {
    if (!IsSwitchWord(word)) {
      plain.push_back(DosFormOfWord(word));
      continue;
    }
    const std::string low = LowerSwitchWord(word);
    if (low == "-d") {
      request.folders = true;
      continue;
    }
    if (!ApplySwitchRow(Switches, word, low, request.action, request.overwrite, seen, message)) return false;
  }
  if (plain.empty()) {
    message = "No archive named.";
    return false;
  }
  request.archive = WithZipExtension(plain.front());
  plain.erase(plain.begin());
  if (!plain.empty() && plain.back()[0] != '@' && IsFolderWord(plain.back(), request.action == UnzipAction::Console)) {
    request.target = plain.back();
    plain.pop_back();
  }
  return ExpandNameLists(plain, request.names, message);
}

// The names a member answers to: its stored name and its host name, whole and without folders.
std::vector<std::string> MemberNames(const Members& members, uint32_t m) {
  std::vector<std::string> names{members.Name(m), members.HostName(m)};
  names.push_back(FlattenMemberName(names[0]));
  names.push_back(FlattenMemberName(names[1]));
  return names;
}

bool NamedExactly(const std::vector<std::string>& names, const std::string& wanted) {
  return std::find(names.begin(), names.end(), wanted) != names.end();
}

bool NamedInAnyCase(const std::vector<std::string>& names, const std::string& wanted) {
  const std::string up = UpperCase(wanted);
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return UpperCase(n) == up; });
}

bool NamedByPattern(const std::vector<std::string>& names, const std::string& pattern) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return MatchDosPattern(pattern, n); });
}

// Members named on the command line (all when none is named); unmatched names are reported.
// A name is compared in any case, as DOS compares names, unless it names some member exactly:
// of README.TXT, readme.txt and Readme.txt, "readme.txt" takes only its own.
MemberList SelectMembers(const Members& members, const std::vector<std::string>& names, int& warnings) {
  MemberList chosen;
  const auto count = static_cast<uint32_t>(members.layout.Entries.size());
  if (names.empty()) {
    chosen.reserve(count);
    for (uint32_t i = 0; i < count; ++i) chosen.push_back(i);
    return chosen;
  }
  std::vector<bool> exact(names.size(), false);
  for (uint32_t m = 0; m < count; ++m) {
    std::vector<std::string> known = MemberNames(members, m);
    for (size_t i = 0; i < names.size(); ++i)
      exact[i] = exact[i] || (!HasWildcard(names[i]) && NamedExactly(known, names[i]));
  }
  std::vector<bool> used(names.size(), false);
  for (uint32_t m = 0; m < count; ++m) {
    std::vector<std::string> known = MemberNames(members, m);
    bool taken = false;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& wanted = names[i];
      bool match = HasWildcard(wanted) ? NamedByPattern(known, wanted)
                   : exact[i]          ? NamedExactly(known, wanted)
                                       : NamedInAnyCase(known, wanted);
      if (!match) continue;
      used[i] = true;
      if (!taken) chosen.push_back(m);
      taken = true;
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!used[i]) {
      std::fprintf(Messages, "No member matching %s\n", names[i].c_str());
      ++warnings;
    }
  }
  return chosen;
}

// By the member's real time where the archive has one, else in DOS's two-second steps.
bool MemberNewerThan(const ZipEntry& member, time_t fileTime) {
  return member.HasUnixTime ? member.UnixTime > static_cast<int64_t>(fileTime)
                            : member.DosDateTime > DosTimeFromHost(fileTime);
}

// Members whose bytes other entries claim too (a zip bomb, a damaged directory) are never
// read: each is refused by name and taken out of the chosen list when refuse is set.
// Returns how many of the chosen members overlap.
size_t RefuseOverlapping(const Members& members, MemberList& chosen, bool refuse) {
  const std::vector<bool> overlapping = FindOverlappingEntries(members.layout.Entries);
  if (std::find(overlapping.begin(), overlapping.end(), true) == overlapping.end()) return 0;
  MemberList kept;
  size_t count = 0;
  for (uint32_t i : chosen) {
    if (!overlapping[i]) {
      kept.push_back(i);
      continue;
    }
    ++count;
    if (refuse)
      std::fprintf(Messages, "Refused: %s (its bytes overlap another member's: a zip bomb or a damaged archive)\n",
                   members.Shown(i).c_str());
  }
  if (refuse) chosen = std::move(kept);
  return count;
}

// Month, day and the last two digits of the year, matching the width of the Date column in
// RunView.
std::string DateText(uint32_t packed) {
  DosDateTime dt = DosUnpackDateTime(packed);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", dt.Month, dt.Day, dt.Year % 100);
  return text;
}

std::string TimeText(uint32_t packed) {
  DosDateTime dt = DosUnpackDateTime(packed);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", dt.Hour, dt.Minute);
  return text;
}

const char* MethodText(uint16_t method) {
  switch (method) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_SHRINK: return "Shrunk";
    case ZIP_CM_REDUCE_1:
    case ZIP_CM_REDUCE_2:
    case ZIP_CM_REDUCE_3:
    case ZIP_CM_REDUCE_4: return "Reduced";
    case ZIP_CM_IMPLODE: return "Imploded";
    case ZIP_CM_DEFLATE: return "Deflated";
    case ZIP_CM_DEFLATE64: return "Deflat64";
    case ZIP_CM_BZIP2: return "BZip2";
    case ZIP_CM_LZMA: return "LZMA";
    default: return "Unknown";
  }
}

int RunView(const Members& members, const MemberList& chosen, const std::string& archiveName, int warnings) {
  std::printf("Archive: %s\n\n", archiveName.c_str());
  std::printf(" Length  Method     Size  Ratio    Date    Time    CRC-32  Name\n");
  std::printf(" ------  ------     ----  -----    ----    ----    ------  ----\n");
  uint64_t total = 0, totalPacked = 0;
  for (uint32_t i : chosen) {
    const ZipEntry entry = members.At(i);
    const ZipEntry* m = &entry;
    unsigned ratio =
        m->Size > 0 && m->CompressedSize < m->Size ? static_cast<unsigned>(100 - m->CompressedSize * 100 / m->Size) : 0;
    std::printf("%7llu  %-8s %7llu  %3u%%  %s  %s  %08x  %s\n", static_cast<unsigned long long>(m->Size),
                MethodText(m->Method), static_cast<unsigned long long>(m->CompressedSize), ratio,
                DateText(MemberLocalDosTime(*m)).c_str(), TimeText(MemberLocalDosTime(*m)).c_str(), m->Crc,
                members.Shown(i).c_str());
    total += m->Size;
    totalPacked += m->CompressedSize;
  }
  unsigned ratio = total > 0 && totalPacked < total ? static_cast<unsigned>(100 - totalPacked * 100 / total) : 0;
  std::printf(" ------          -------  -----                            ----\n");
  std::printf("%7llu          %7llu  %3u%%                            %zu\n", static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(totalPacked), ratio, chosen.size());
  const std::string& comment = members.layout.Comment;
  if (!comment.empty()) std::printf("\nZIP file comment:\n%s\n", ShownText(comment, false, true).c_str());
  return warnings > 0 ? ExitWarning : ExitOk;
}

int RunTest(ZipReader& reader, const Members& members, const MemberList& chosen, int warnings) {
  // In batches of files (folders hold nothing to test): what is held at once stays small
  // however many members there are.
  constexpr size_t Batch = 1 << 10;
  int errors = 0;
  size_t tested = 0;
  MemberList batch;
  batch.reserve(Batch);
  for (size_t next = 0; next < chosen.size();) {
    batch.clear();
    for (; next < chosen.size() && batch.size() < Batch; ++next) {
      if (!members.IsFolder(chosen[next])) batch.push_back(chosen[next]);
    }
    if (batch.empty()) continue;
    std::vector<TaskResult> results = TestMembers(reader, batch);
    for (size_t r = 0; r < batch.size(); ++r) {
      const TaskResult& result = results[r];
      std::printf("Testing: %s %s\n", PadToCells(members.Shown(batch[r]), 24).c_str(),
                  result.Ok ? "OK" : result.Problem.c_str());
      if (!result.Ok) ++errors;
    }
    tested += batch.size();
  }
  if (errors == 0) {
    std::printf("No errors detected in %zu members.\n", tested);
    return warnings > 0 ? ExitWarning : ExitOk;
  }
  std::printf("%d of %zu members have errors.\n", errors, tested);
  return ExitArchive;
}

// The printer takes text with CR LF line ends; a binary member goes unchanged.
int RunCopyOut(ZipReader& reader, const Members& members, const MemberList& chosen, UnzipAction action, int warnings) {
  bool toPrinter = action != UnzipAction::Console;
  // One channel serves all chosen members and is closed after the loop.
  if (toPrinter) OpenPrinterChannel();
  int status = warnings > 0 ? ExitWarning : ExitOk;
  for (uint32_t i : chosen) {
    if (members.IsFolder(i)) continue;
    std::string problem;
    // Kept outside the lambda because a member arrives in several buffers: a CR ending one and an
    // LF starting the next must still count as one line end. It starts afresh for each member.
    bool lastWasCr = false;
    // CopyMember returns false both for a bad member and for a sink that refused data; this tells
    // the two apart when the exit status is chosen.
    bool writeFailed = false;
    auto write = [&](const uint8_t* data, size_t size) -> bool {
      if (action == UnzipAction::Console) return std::fwrite(data, 1, size, stdout) == size;
      if (action == UnzipAction::PrintBinary) return PrinterWrite(data, size);
      std::string text;
      const char* bytes = reinterpret_cast<const char*>(data);
      for (size_t i = 0; i < size; ++i) {
        // A CR is added only before an LF that lacks one: "a\nb\r\n" goes out as "a\r\nb\r\n".
        if (bytes[i] == '\n' && !lastWasCr) text += '\r';
        lastWasCr = bytes[i] == '\r';
        text += bytes[i];
      }
      return PrinterWrite(text.data(), text.size());
    };
    auto sink = [&](const uint8_t* data, size_t size) -> bool {
      writeFailed = !write(data, size);
      return !writeFailed;
    };
    if (!CopyMember(reader, i, sink, problem)) {
      std::fprintf(Messages, "%s: %s\n", members.Shown(i).c_str(), problem.c_str());
      // A failed member does not end the loop; the numerically larger exit code is kept and the
      // next member is tried.
      status = std::max(status, writeFailed ? ExitWrite : ExitArchive);
    } else if (toPrinter) {
      std::printf("Printing: %s\n", members.Shown(i).c_str());
    }
  }
  // stdout is buffered, so a full disk or a closed pipe may show only at the flush, after each
  // fwrite has reported success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = ExitWrite;
  if (toPrinter) {
    ClosePrinterChannel();
    if (PrinterStatus() != PrinterReady) {
      std::printf("The printer (%s) is not ready.\n", PrinterDestination().c_str());
      status = ExitWrite;
    }
  }
  return status;
}

// The folders below the target that planning has looked into: opened without following links,
// and their names read once. An existing file is found by its own name; a member with a DOS
// name (an archive of 8.3 names) also finds it in any case, as DOS would.
struct PlannedFolder {
  int fd = -1;
  std::set<std::string> names;
  std::map<std::string, std::string> byUpperName;
  // True when a file of that name is there; name becomes the existing entry's own.
  bool FindExisting(std::string& name) const {
    if (names.count(name) != 0) return true;
    if (!IsDos83Name(name)) return false;
    auto same = byUpperName.find(UpperCase(name));
    if (same == byUpperName.end()) return false;
    name = same->second;
    return true;
  }
};

struct FolderPlanner {
  int targetFd = -1;
  std::map<std::string, PlannedFolder> folders;
  ~FolderPlanner() { CloseFolders(); }
  void CloseFolders() {
    for (auto& entry : folders) close(entry.second.fd);
    folders.clear();
  }
  // The folder, created when missing; null with the problem (throughLink: a step is a link).
  PlannedFolder* Open(const std::string& relative, std::string& problem, bool& throughLink) {
    auto found = folders.find(relative);
    if (found != folders.end()) return &found->second;
    if (folders.size() >= FolderCacheLimit(1)) CloseFolders();
    int fd = OpenFolderUnder(targetFd, relative, true, ShownNamePart, problem);
    throughLink = fd < 0 && errno == ELOOP;
    if (fd < 0) return nullptr;
    PlannedFolder folder;
    folder.fd = fd;
    if (int listFd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listFd >= 0) {
      if (DIR* dir = fdopendir(listFd)) {
        while (dirent* e = readdir(dir)) {
          folder.names.insert(e->d_name);
          folder.byUpperName.emplace(UpperCase(e->d_name), e->d_name);
        }
        closedir(dir);
      } else {
        close(listFd);
      }
    }
    return &folders.emplace(relative, std::move(folder)).first->second;
  }
};

// The tasks an extraction runs, each with the member it writes.
struct ExtractPlan {
  std::vector<ExtractTask> tasks;
  MemberList taskMembers;
  std::map<std::string, size_t> byTarget;  // folder "/" file -> task
};

// A member's target that is a file there already: whether the request replaces it (false:
// skipped, said where it is a warning); task gets what replacing needs.
bool JudgeExistingFile(const UnzipRequest& request, const Members& members, uint32_t i, const struct stat& existing,
                       const std::string& host, const std::string& relative, ExtractTask& task, bool fromArchive,
                       int& warnings) {
  const std::string shown = members.Shown(i);
  if (S_ISDIR(existing.st_mode)) {
    std::printf("Skipped: %s (a folder of that name exists)\n", shown.c_str());
    ++warnings;
    return false;
  }
  // A device, a pipe or a socket is never replaced by a file.
  if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    std::printf("Skipped: %s (%s of that name exists)\n", shown.c_str(),
                S_ISFIFO(existing.st_mode)   ? "a pipe"
                : S_ISSOCK(existing.st_mode) ? "a socket"
                                             : "a device");
    ++warnings;
    return false;
  }
  uint8_t attr = 0;
  if (HostGetDosAttr(host, attr) == 0 && (attr & DosAttrReadOnly) != 0) {
    std::printf("Skipped: %s (the file is read-only)\n", shown.c_str());
    ++warnings;
    return false;
  }
  bool replace = false;
  switch (request.overwrite) {
    case Overwrite::Always: replace = true; break;
    case Overwrite::WhenNewer: replace = MemberNewerThan(members.At(i), existing.st_mtime); break;
    case Overwrite::Ask: replace = AskYesNo(ShownText(relative, true) + " exists. Overwrite (y/n)? "); break;
  }
  if (!replace) {
    if (request.overwrite == Overwrite::WhenNewer) std::printf("Skipped: %s (not newer)\n", shown.c_str());
    return false;
  }
  task.Replaces = true;
  // A member from a DOS writer keeps the permissions of the file it replaces.
  if (!fromArchive && !S_ISLNK(existing.st_mode)) {
    task.Mode = existing.st_mode & 0777;
    task.KeepMode = true;
  }
  return true;
}

// Two members that flatten to one name: the later one is judged against the earlier.
void JudgeSameTarget(const UnzipRequest& request, const Members& members, uint32_t i, const std::string& relative,
                     size_t planned, ExtractPlan& plan) {
  const uint32_t earlier = plan.taskMembers[planned];
  const std::string shown = members.Shown(i);
  bool replace =
      request.overwrite == Overwrite::Always ||
      (request.overwrite == Overwrite::WhenNewer &&
       MemberHostTime(members.At(i)) > MemberHostTime(members.At(earlier))) ||
      (request.overwrite == Overwrite::Ask && AskYesNo(ShownText(relative, true) + " exists. Overwrite (y/n)? "));
  if (replace) {
    std::printf("Replacing %s by %s\n", members.Shown(earlier).c_str(), shown.c_str());
    plan.tasks[planned].Entry = i;
    plan.taskMembers[planned] = i;
  } else {
    std::printf("Skipped: %s (same name as %s)\n", shown.c_str(), members.Shown(earlier).c_str());
  }
}

// Plans one member: its name checked, its folder made, what is in its way judged.
void PlanMember(const UnzipRequest& request, const Members& members, uint32_t i, FolderPlanner& planner,
                const std::string& targetHost, ExtractPlan& plan, int& warnings) {
  // The host name is what is written, so it is what must stay inside the target.
  const std::string name = members.HostName(i);
  const bool isFolder = members.IsFolder(i);
  const std::string shown = members.Shown(i);
  std::string relative, problem;
  if (!PlanMemberTarget(name, isFolder, request.folders, relative, problem)) {
    std::printf("Refused: %s (%s)\n", shown.c_str(), problem.c_str());
    ++warnings;
    return;
  }
  if (relative.empty()) return;  // a folder entry in a flat extraction
  size_t slash = relative.rfind('/');
  std::string folder = isFolder ? relative : slash == std::string::npos ? "" : relative.substr(0, slash);
  std::string file = slash == std::string::npos ? relative : relative.substr(slash + 1);
  bool throughLink = false;
  PlannedFolder* place = planner.Open(folder, problem, throughLink);
  if (place == nullptr) {
    if (throughLink) {
      std::printf("Refused: %s (%s)\n", shown.c_str(), problem.c_str());
    } else if (isFolder) {
      std::printf("Cannot create folder %s\n", ShownText(relative, true).c_str());
    } else {
      std::printf("Cannot create the folders of %s\n", shown.c_str());
    }
    ++warnings;
    return;
  }
  if (isFolder) return;
  if (members.At(i).Flags & 1) {
    std::printf("Skipped: %s (encrypted member)\n", shown.c_str());
    ++warnings;
    return;
  }
  const bool exists = place->FindExisting(file);
  const std::string key = folder + "/" + file;
  auto planned = plan.byTarget.find(key);
  if (planned != plan.byTarget.end()) {
    JudgeSameTarget(request, members, i, relative, planned->second, plan);
    return;
  }
  ExtractTask task;
  task.Entry = i;
  task.Folder = folder;
  task.Name = file;
  bool fromArchive = false;
  task.Mode = MemberMode(members.At(i), fromArchive);
  struct stat existing;
  if (exists && fstatat(place->fd, file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    const std::string host = targetHost + (folder.empty() ? "" : "/" + folder) + "/" + file;
    if (!JudgeExistingFile(request, members, i, existing, host, relative, task, fromArchive, warnings)) return;
  }
  plan.byTarget.emplace(key, plan.tasks.size());
  plan.tasks.push_back(std::move(task));
  plan.taskMembers.push_back(i);
}

// Says how each task went; the status of the whole run.
int ReportExtract(const Members& members, const ExtractPlan& plan, const std::vector<TaskResult>& results,
                  int warnings) {
  int failures = 0;
  int failureStatus = ExitArchive;
  for (size_t t = 0; t < plan.tasks.size(); ++t) {
    uint32_t i = plan.taskMembers[t];
    const char* verb = members.At(i).Method == ZIP_CM_STORE ? "Extracting" : " Inflating";
    if (results[t].Ok) {
      std::printf("%s: %s\n", verb, members.Shown(i).c_str());
    } else {
      std::printf("%s: %s -- failed: %s\n", verb, members.Shown(i).c_str(), results[t].Problem.c_str());
      ++failures;
      if (!results[t].Damaged) failureStatus = ExitWrite;
    }
  }
  if (failures > 0) return failureStatus;
  return warnings > 0 ? ExitWarning : ExitOk;
}

int RunExtract(const UnzipRequest& request, ZipReader& reader, const Members& members, const MemberList& chosen,
               int warnings) {
  std::string targetHost;
  std::string targetDos = request.target.empty() ? std::string(".") : request.target;
  uint16_t error = HostPathFor(targetDos, targetHost, true);
  struct stat st;
  FolderPlanner planner;
  if (error == 0 && stat(targetHost.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    planner.targetFd = open(targetHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (planner.targetFd < 0) {
    std::printf("Target folder %s not found.\n", targetDos.c_str());
    return ExitUsage;
  }
  ExtractPlan plan;
  for (uint32_t i : chosen) PlanMember(request, members, i, planner, targetHost, plan, warnings);
  // Extraction opens folders of its own, on every thread.
  planner.CloseFolders();
  close(planner.targetFd);
  planner.targetFd = -1;
  std::vector<TaskResult> results = ExtractToFiles(reader, targetHost, plan.tasks);
  return ReportExtract(members, plan, results, warnings);
}

// Bytes the directory's offsets do not count, named where they lie: in front of the first
// record, after a member (padding the writer did not count), or before the central directory.
void WarnOfUncountedBytes(const ZipReader& reader, const Members& members, const std::string& archive) {
  const ZipLayout& layout = reader.Layout;
  const auto bytes = static_cast<unsigned long long>(layout.Shift);
  const size_t displaced = FirstDisplacedEntry(reader.Input, layout);
  if (displaced == layout.Entries.size()) {
    std::fprintf(Messages, "Warning: %s has %llu bytes between its last member and its central directory.\n",
                 archive.c_str(), bytes);
    return;
  }
  const uint64_t at = layout.Entries[displaced].LocalOffset;
  // The member in front of the bytes: the one that starts last before them.
  size_t before = layout.Entries.size();
  for (size_t i = 0; i < layout.Entries.size(); ++i) {
    const uint64_t offset = layout.Entries[i].LocalOffset;
    if (offset < at && (before == layout.Entries.size() || offset >= layout.Entries[before].LocalOffset)) before = i;
  }
  if (before == layout.Entries.size()) {
    std::fprintf(Messages,
                 "Warning: %s has %llu bytes in front of its first record; its offsets are read shifted by them.\n",
                 archive.c_str(), bytes);
  } else {
    std::fprintf(
        Messages,
        "Warning: %s has %llu bytes its offsets do not count, the first at offset %llu after member %s; the members from there on were found past them.\n",
        archive.c_str(), bytes, static_cast<unsigned long long>(at),
        members.Shown(static_cast<uint32_t>(before)).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  NameLocalZone();
  DosInitHost();
  UnzipRequest request;
  std::string message;
  std::vector<std::string> words = ToolCommandWords(argc, argv);
  if (std::any_of(words.begin(), words.end(), IsHelpWord)) {
    std::fputs(Usage, stdout);
    return ExitOk;
  }
  bool parsed = ParseRequest(words, request, message);
  if (parsed && request.action == UnzipAction::Console) Messages = stderr;
  if (!parsed) {
    std::printf("PKUNZIP: %s\n%s", message.c_str(), Usage);
    return ExitUsage;
  }
  std::string archiveHost;
  uint16_t error = HostPathFor(request.archive, archiveHost, true);
  if (error != 0) {
    std::fprintf(Messages, "PKUNZIP: %s: %s\n", request.archive.c_str(), DosErrorText(error).c_str());
    return ExitArchive;
  }
  ZipReader reader;
  if (!OpenZipReader(archiveHost, reader, message)) {
    std::fprintf(Messages, "PKUNZIP: %s: %s\n", request.archive.c_str(), message.c_str());
    return ExitArchive;
  }
  Members members{reader.Layout};
  if (reader.Layout.Irregular) WarnOfUncountedBytes(reader, members, request.archive);
  int warnings = 0;
  MemberList chosen = SelectMembers(members, request.names, warnings);
  const size_t overlaps = RefuseOverlapping(members, chosen, request.action != UnzipAction::View);
  int status = ExitOk;
  switch (request.action) {
    case UnzipAction::View: status = RunView(members, chosen, request.archive, warnings); break;
    case UnzipAction::Test: status = RunTest(reader, members, chosen, warnings); break;
    case UnzipAction::Console:
    case UnzipAction::PrintText:
    case UnzipAction::PrintBinary: status = RunCopyOut(reader, members, chosen, request.action, warnings); break;
    case UnzipAction::Extract: status = RunExtract(request, reader, members, chosen, warnings); break;
  }
  if (overlaps > 0) {
    if (request.action == UnzipAction::View) {
      std::fprintf(Messages, "Warning: %zu members share their bytes with other members; no other form reads them.\n",
                   overlaps);
    } else {
      std::fprintf(Messages, "%zu members refused: their bytes overlap other members'.\n", overlaps);
    }
    status = std::max(status, ExitArchive);
  }
  if (reader.SawMovedHeader && !reader.Layout.Irregular) {
    std::fprintf(Messages, "Warning: %s has members away from where its directory says; they were found near there.\n",
                 request.archive.c_str());
  }
  CloseZipReader(reader);
  std::fflush(stdout);
  return status;
}
