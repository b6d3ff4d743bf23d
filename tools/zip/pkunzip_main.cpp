// PKUNZIP.EXE: extracts, tests, lists, prints or shows members of a ZIP archive.
//   PKUNZIP [-x|-o|-n|-t|-v|-c|-C|-pa|-pb] [-d] archive[.ZIP] [members ...] [@list ...] [target\]
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/console_prompt.h"
#include "common/file_args.h"
#include "common/tool_args.h"
#include "common/member_path.h"
#include "common/wildcard.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_time.h"
#include "platform/host/printer.h"
#include "zip/zip_archive.h"
#include "zip/zip_cmdline.h"
#include "zip/zip_extract.h"

namespace {

enum class UnzipAction { Extract, Test, View, Console, PrintText, PrintBinary };
enum class Overwrite { Ask, Always, WhenNewer };

struct UnzipRequest {
  UnzipAction action = UnzipAction::Extract;
  Overwrite overwrite = Overwrite::Ask;
  bool folders = false;                // -d: restore stored folders under the target
  std::string archive;
  std::vector<std::string> names;      // member names or patterns; empty: every member
  std::string target;                  // DOS folder; empty: the current directory
};

struct SwitchRow {
  const char* word;  // as typed; -c and -C are both the console form
  bool setsAction;
  UnzipAction action;
  Overwrite overwrite;
};

constexpr SwitchRow Switches[] = {
    {"-x", false, UnzipAction::Extract, Overwrite::Ask},
    {"-o", false, UnzipAction::Extract, Overwrite::Always},
    {"-n", false, UnzipAction::Extract, Overwrite::WhenNewer},
    {"-t", true, UnzipAction::Test, Overwrite::Ask},
    {"-v", true, UnzipAction::View, Overwrite::Ask},
    {"-c", true, UnzipAction::Console, Overwrite::Ask},
    {"-pa", true, UnzipAction::PrintText, Overwrite::Ask},
    {"-pb", true, UnzipAction::PrintBinary, Overwrite::Ask},
};

// Messages of the console form go to the error stream: standard output carries the member.
FILE* Messages = stdout;

// The console form names members only (the viewer passes one, never a target); the other
// forms take an existing folder, or a word ending in "\" or ":", as the target.
bool IsFolderWord(const std::string& word, bool membersOnly) {
  if (word.empty()) return false;
  char last = word.back();
  if (last == '\\' || last == ':') return true;
  if (membersOnly) return false;
  std::string host;
  struct stat st;
  return HostPathFor(word, host, true) == 0 && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ParseRequest(const std::vector<std::string>& words, UnzipRequest& request, std::string& message) {
  std::vector<std::string> plain;
  bool actionSet = false, overwriteSet = false;
  for (const std::string& word : words) {
    if (!IsSwitchWord(word)) {
      plain.push_back(word);
      continue;
    }
    std::string low = word;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low == "-d") {
      request.folders = true;
      continue;
    }
    const SwitchRow* row = nullptr;
    for (const SwitchRow& r : Switches) {
      if (low == r.word) row = &r;
    }
    if (row == nullptr) {
      message = "Unknown switch: " + word;
      return false;
    }
    if (row->setsAction) {
      if (actionSet && request.action != row->action) {
        message = "Conflicting switches: " + word;
        return false;
      }
      request.action = row->action;
      actionSet = true;
    } else if (row->overwrite != Overwrite::Ask) {
      // -n wins over -o: with both only newer members replace files.
      if (!overwriteSet || row->overwrite == Overwrite::WhenNewer) request.overwrite = row->overwrite;
      overwriteSet = true;
    }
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

// Members named on the command line (all when none is named); unmatched names are reported.
std::vector<const ZipMember*> SelectMembers(const std::vector<ZipMember>& members, const std::vector<std::string>& names,
                                            int& warnings) {
  std::vector<const ZipMember*> chosen;
  if (names.empty()) {
    for (const ZipMember& m : members) chosen.push_back(&m);
    return chosen;
  }
  std::set<uint64_t> taken;
  std::vector<bool> used(names.size(), false);
  for (const ZipMember& m : members) {
    std::string flat = FlattenMemberName(m.Name);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      bool match = HasWildcard(name) ? (MatchDosPattern(name, m.Name) || MatchDosPattern(name, flat))
                                     : (UpperCase(name) == UpperCase(m.Name) || UpperCase(name) == UpperCase(flat));
      if (!match) continue;
      used[i] = true;
      if (taken.insert(m.Index).second) chosen.push_back(&m);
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
    case ZIP_CM_REDUCE_1: case ZIP_CM_REDUCE_2: case ZIP_CM_REDUCE_3: case ZIP_CM_REDUCE_4: return "Reduced";
    case ZIP_CM_IMPLODE: return "Imploded";
    case ZIP_CM_DEFLATE: return "Deflated";
    case ZIP_CM_DEFLATE64: return "Deflat64";
    case ZIP_CM_BZIP2: return "BZip2";
    case ZIP_CM_LZMA: return "LZMA";
    default: return "Unknown";
  }
}

int RunView(zip_t* archive, const std::vector<const ZipMember*>& chosen, const std::string& archiveName) {
  std::printf("Archive: %s\n\n", archiveName.c_str());
  std::printf(" Length  Method     Size  Ratio    Date    Time    CRC-32  Name\n");
  std::printf(" ------  ------     ----  -----    ----    ----    ------  ----\n");
  uint64_t total = 0, totalPacked = 0;
  for (const ZipMember* m : chosen) {
    unsigned ratio = m->Size > 0 && m->CompressedSize < m->Size
                         ? static_cast<unsigned>(100 - m->CompressedSize * 100 / m->Size) : 0;
    std::printf("%7llu  %-8s %7llu  %3u%%  %s  %s  %08x  %s\n", static_cast<unsigned long long>(m->Size),
                MethodText(m->Method), static_cast<unsigned long long>(m->CompressedSize), ratio,
                DateText(m->DosDateTime).c_str(), TimeText(m->DosDateTime).c_str(), m->Crc, m->Name.c_str());
    total += m->Size;
    totalPacked += m->CompressedSize;
  }
  unsigned ratio = total > 0 && totalPacked < total ? static_cast<unsigned>(100 - totalPacked * 100 / total) : 0;
  std::printf(" ------          -------  -----                            ----\n");
  std::printf("%7llu          %7llu  %3u%%                            %zu\n", static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(totalPacked), ratio, chosen.size());
  std::string comment = ZipArchiveComment(archive);
  if (!comment.empty()) std::printf("\nZIP file comment:\n%s\n", comment.c_str());
  return ExitOk;
}

int RunTest(const std::string& archiveHost, const std::vector<const ZipMember*>& chosen, int warnings) {
  std::vector<uint64_t> indexes;
  for (const ZipMember* m : chosen) {
    if (!m->IsFolder) indexes.push_back(m->Index);
  }
  std::vector<TaskResult> results = TestMembers(archiveHost, indexes);
  int errors = 0;
  size_t r = 0;
  for (const ZipMember* m : chosen) {
    if (m->IsFolder) continue;
    const TaskResult& result = results[r++];
    std::printf("Testing: %-24s %s\n", m->Name.c_str(), result.Ok ? "OK" : result.Problem.c_str());
    if (!result.Ok) ++errors;
  }
  if (errors == 0) {
    std::printf("No errors detected in %zu members.\n", indexes.size());
    return warnings > 0 ? ExitWarning : ExitOk;
  }
  std::printf("%d of %zu members have errors.\n", errors, indexes.size());
  return ExitArchive;
}

// The printer takes text with CR LF line ends; a binary member goes unchanged.
int RunCopyOut(zip_t* archive, const std::vector<const ZipMember*>& chosen, UnzipAction action, int warnings) {
  bool toPrinter = action != UnzipAction::Console;
  if (toPrinter) OpenPrinterChannel();
  int status = warnings > 0 ? ExitWarning : ExitOk;
  for (const ZipMember* m : chosen) {
    if (m->IsFolder) continue;
    std::string problem;
    bool lastWasCr = false;
    auto sink = [&](const void* data, size_t size) -> bool {
      if (action == UnzipAction::Console) return std::fwrite(data, 1, size, stdout) == size;
      if (action == UnzipAction::PrintBinary) return PrinterWrite(data, size);
      std::string text;
      const char* bytes = static_cast<const char*>(data);
      for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n' && !lastWasCr) text += '\r';
        lastWasCr = bytes[i] == '\r';
        text += bytes[i];
      }
      return PrinterWrite(text.data(), text.size());
    };
    if (!CopyMember(archive, m->Index, sink, problem)) {
      std::fprintf(Messages, "%s: %s\n", m->Name.c_str(), problem.c_str());
      status = ExitArchive;
    } else if (toPrinter) {
      std::printf("Printing: %s\n", m->Name.c_str());
    }
  }
  std::fflush(stdout);
  if (toPrinter) {
    ClosePrinterChannel();
    if (PrinterStatus() != PrinterReady) {
      std::printf("The printer (%s) is not ready.\n", PrinterDestination().c_str());
      status = ExitWrite;
    }
  }
  return status;
}

// Where a member goes below the target folder, or why it does not ("" target: skipped).
bool PlanTarget(const ZipMember& m, bool folders, std::string& relative, std::string& problem) {
  MemberNameCheck check = CheckMemberName(m.Name, true);
  if (m.IsFolder && check == MemberNameCheck::Empty && m.Name.size() > 1) check = CheckMemberName(m.Name.substr(0, m.Name.size() - 1), true);
  if (check != MemberNameCheck::Ok) {
    problem = MemberNameProblemText(check);
    return false;
  }
  if (folders) {
    relative = m.Name;
    for (char& c : relative) c = c == '\\' ? '/' : c;
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    // "A/./B" or "A//B" would name a folder where a file is meant, or the target itself.
    size_t start = 0;
    for (;;) {
      size_t end = relative.find('/', start);
      std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (part.empty() || part == ".") {
        problem = MemberNameProblemText(MemberNameCheck::Empty);
        return false;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  }
  if (m.IsFolder) {
    relative.clear();
    return true;
  }
  relative = FlattenMemberName(m.Name);
  check = CheckMemberName(relative, false);
  if (check != MemberNameCheck::Ok) {
    problem = MemberNameProblemText(check);
    return false;
  }
  return true;
}

bool MakeFolders(const std::string& base, const std::string& relative, bool includeLast) {
  size_t pos = 0;
  for (;;) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos && !includeLast) return true;
    std::string path = base + "/" + relative.substr(0, slash);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (mkdir(path.c_str(), 0777) != 0) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
    if (slash == std::string::npos) return true;
    pos = slash + 1;
  }
}

int RunExtract(const UnzipRequest& request, const std::string& archiveHost,
               const std::vector<const ZipMember*>& chosen, int warnings) {
  std::string targetHost;
  std::string targetDos = request.target.empty() ? std::string(".") : request.target;
  uint16_t error = HostPathFor(targetDos, targetHost, true);
  struct stat st;
  if (error != 0 || stat(targetHost.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::printf("Target folder %s not found.\n", targetDos.c_str());
    return ExitUsage;
  }
  std::string dosBase = targetDos;
  if (dosBase.back() != '\\' && dosBase.back() != ':') dosBase += '\\';

  std::vector<ExtractTask> tasks;
  std::vector<const ZipMember*> taskMembers;
  std::map<std::string, size_t> plannedTargets;  // upper-case host path -> task
  for (const ZipMember* m : chosen) {
    std::string relative, problem;
    if (!PlanTarget(*m, request.folders, relative, problem)) {
      std::printf("Refused: %s (%s)\n", m->Name.c_str(), problem.c_str());
      ++warnings;
      continue;
    }
    if (relative.empty()) continue;  // a folder entry in a flat extraction
    if (m->IsFolder) {
      if (!MakeFolders(targetHost, relative, true)) {
        std::printf("Cannot create folder %s\n", relative.c_str());
        ++warnings;
      }
      continue;
    }
    if (m->Encrypted) {
      std::printf("Skipped: %s (encrypted member)\n", m->Name.c_str());
      ++warnings;
      continue;
    }
    if (request.folders && !MakeFolders(targetHost, relative, false)) {
      std::printf("Cannot create the folders of %s\n", m->Name.c_str());
      ++warnings;
      continue;
    }
    // An existing file is found by its DOS name, in any case, as DOS would.
    std::string dosPath = dosBase + relative;
    for (char& c : dosPath) c = c == '/' ? '\\' : c;
    std::string host;
    if (HostPathFor(dosPath, host, false) != 0) host = targetHost + "/" + relative;
    // Two members that flatten to one name: the later one is judged against the earlier.
    auto planned = plannedTargets.find(UpperCase(host));
    if (planned != plannedTargets.end()) {
      const ZipMember* earlier = taskMembers[planned->second];
      bool replace = request.overwrite == Overwrite::Always ||
                     (request.overwrite == Overwrite::WhenNewer && m->DosDateTime > earlier->DosDateTime) ||
                     (request.overwrite == Overwrite::Ask && AskYesNo(relative + " exists. Overwrite (y/n)? "));
      if (replace) {
        std::printf("Replacing %s by %s\n", earlier->Name.c_str(), m->Name.c_str());
        tasks[planned->second] = ExtractTask{m->Index, host, m->DosDateTime};
        taskMembers[planned->second] = m;
      } else {
        std::printf("Skipped: %s (same name as %s)\n", m->Name.c_str(), earlier->Name.c_str());
      }
      continue;
    }
    struct stat existing;
    if (lstat(host.c_str(), &existing) == 0) {
      if (S_ISDIR(existing.st_mode)) {
        std::printf("Skipped: %s (a folder of that name exists)\n", m->Name.c_str());
        ++warnings;
        continue;
      }
      uint8_t attr = 0;
      if (HostGetDosAttr(host, attr) == 0 && (attr & DosAttrReadOnly) != 0) {
        std::printf("Skipped: %s (the file is read-only)\n", m->Name.c_str());
        ++warnings;
        continue;
      }
      bool replace = false;
      switch (request.overwrite) {
        case Overwrite::Always: replace = true; break;
        case Overwrite::WhenNewer: replace = m->DosDateTime > DosTimeFromHost(existing.st_mtime); break;
        case Overwrite::Ask: replace = AskYesNo(relative + " exists. Overwrite (y/n)? "); break;
      }
      if (!replace) {
        if (request.overwrite == Overwrite::WhenNewer) std::printf("Skipped: %s (not newer)\n", m->Name.c_str());
        continue;
      }
    }
    plannedTargets.emplace(UpperCase(host), tasks.size());
    tasks.push_back(ExtractTask{m->Index, host, m->DosDateTime});
    taskMembers.push_back(m);
  }
  std::vector<TaskResult> results = ExtractToFiles(archiveHost, tasks);
  int failures = 0;
  for (size_t i = 0; i < tasks.size(); ++i) {
    const char* verb = taskMembers[i]->Method == ZIP_CM_STORE ? "Extracting" : " Inflating";
    if (results[i].Ok) {
      std::printf("%s: %s\n", verb, taskMembers[i]->Name.c_str());
    } else {
      std::printf("%s: %s -- failed: %s\n", verb, taskMembers[i]->Name.c_str(), results[i].Problem.c_str());
      ++failures;
    }
  }
  if (failures > 0) return ExitWrite;
  return warnings > 0 ? ExitWarning : ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  DosInitHost();
  UnzipRequest request;
  std::string message;
  bool parsed = ParseRequest(ToolCommandWords(argc, argv), request, message);
  if (parsed && request.action == UnzipAction::Console) Messages = stderr;
  if (!parsed) {
    std::printf("PKUNZIP: %s\nUsage: PKUNZIP [-x|-o|-n|-t|-v|-c|-pa|-pb] [-d] archive[.ZIP] [members] [@list] [target\\]\n",
                message.c_str());
    return ExitUsage;
  }
  std::string archiveHost;
  uint16_t error = HostPathFor(request.archive, archiveHost, true);
  if (error != 0) {
    std::fprintf(Messages, "PKUNZIP: %s: %s\n", request.archive.c_str(), DosErrorText(error).c_str());
    return ExitArchive;
  }
  zip_t* archive = OpenZipArchive(archiveHost, ZipOpenMode::ReadOnly, message);
  if (archive == nullptr) {
    std::fprintf(Messages, "PKUNZIP: %s: %s\n", request.archive.c_str(), message.c_str());
    return ExitArchive;
  }
  std::vector<ZipMember> members = ListZipMembers(archive);
  int warnings = 0;
  std::vector<const ZipMember*> chosen = SelectMembers(members, request.names, warnings);
  int status = ExitOk;
  switch (request.action) {
    case UnzipAction::View: status = RunView(archive, chosen, request.archive); break;
    case UnzipAction::Test: status = RunTest(archiveHost, chosen, warnings); break;
    case UnzipAction::Console:
    case UnzipAction::PrintText:
    case UnzipAction::PrintBinary: status = RunCopyOut(archive, chosen, request.action, warnings); break;
    case UnzipAction::Extract: status = RunExtract(request, archiveHost, chosen, warnings); break;
  }
  zip_discard(archive);
  std::fflush(stdout);
  return status;
}
