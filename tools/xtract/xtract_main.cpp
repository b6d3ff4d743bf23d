// XTRACT.EXE: extracts, tests, lists or shows members of the archives a Linux machine holds
// beside ZIP, ARC and PAK: tar and its compressions, 7z, rar, cab, iso, cpio, ar, and single
// compressed files. Each run is one pass over the archive.
//   XTRACT [-x|-o|-n|-t|-v|-c] [-d] [-e] archive [members ...] [@list ...] [target\]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/console_prompt.h"
#include "common/host_folders.h"
#include "common/local_zone.h"
#include "common/switch_rows.h"
#include "common/tool_args.h"
#include "common/wildcard.h"
#include "formats/other_formats.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "xtract/member_files.h"
#include "xtract/xtract_names.h"
#include "common/shown_text.h"
#include "zip/zip_cmdline.h"
#include "zip/zip_text.h"

namespace {

const char* const Usage =
    "Usage: XTRACT [-x|-o|-n|-t|-v|-c] [-d] [-e] archive [members] [@list] [target\\]\n"
    "  Archives: tar (also .gz .bz2 .xz .zst .lz4 .lz .Z), 7z, rar, cab, iso, cpio, ar/deb,\n"
    "  and a single .gz .bz2 .xz .zst file. Members are named whole, by their name, by a\n"
    "  folder they lie in or by DOS wildcards; -c takes a name without wildcards whole.\n"
    "  -x extract, -o extract replacing existing files, -n extract newer members,\n"
    "  -t test, -v view, -c to standard output; -d keeps the members' folders below\n"
    "  the target; -e takes every name, typed or listed, exactly as stored (no wildcards,\n"
    "  no folder, no name without its folders; with -c no target word).\n"
    "  Links come out as files: a symbolic link holding its target, a hard\n"
    "  link as a copy; devices are skipped. Without -d a member whose name an earlier\n"
    "  member of another folder took is refused (exit status 5).\n";

enum class Action { Extract, Test, View, Console };
enum class Overwrite { Ask, Always, WhenNewer };

struct Request {
  Action action = Action::Extract;
  Overwrite overwrite = Overwrite::Ask;
  bool folders = false;  // -d: restore stored folders under the target
  bool exact = false;    // -e: names are stored names, compared byte for byte
  std::string archive;
  std::vector<std::string> names;  // as members are matched; empty: every member
  std::string target;              // DOS folder; empty: the current directory
};

// clang-format off
constexpr SwitchRow<Action, Overwrite> Switches[] = {
    {"-x", false, Action::Extract, Overwrite::Ask},     {"-o", false, Action::Extract, Overwrite::Always},
    {"-n", false, Action::Extract, Overwrite::WhenNewer}, {"-t", true, Action::Test, Overwrite::Ask},
    {"-v", true, Action::View, Overwrite::Ask},         {"-c", true, Action::Console, Overwrite::Ask},
};
// clang-format on

// Messages of the console form go to the error stream: standard output carries the member.
FILE* Messages = stdout;

// Into a pipe (a pager reads it, and the error stream lies under the pager's screen) the console
// form's messages of a failed run are also written at the stream's end, after the data, so that
// a damaged or missing member does not show as an empty or a whole one. A file or a terminal
// takes the member's bytes alone.
std::string PipedMessages;

ssize_t WriteBothWays(void*, const char* data, size_t size) {
  PipedMessages.append(data, size);
  return static_cast<ssize_t>(std::fwrite(data, 1, size, stderr));
}

FILE* ConsoleMessages() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return stderr;
  cookie_io_functions_t both{nullptr, WriteBothWays, nullptr, nullptr};
  FILE* tee = fopencookie(nullptr, "w", both);
  if (tee == nullptr) return stderr;
  setvbuf(tee, nullptr, _IONBF, 0);
  return tee;
}

void EndPipedStream(int status) {
  if (status == 0 || PipedMessages.empty()) return;
  std::string text = "\r\n";
  for (char c : PipedMessages) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A flat extraction met members of one name in different folders: the later ones were refused,
// so a caller that must keep every member (a conversion) knows the files are not all there.
constexpr int ExitNameTaken = 5;

std::string Shown(const std::string& name) { return ShownText(name, true); }

// "1 hard link as a copy", "2 hard links as copies".
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool ParseRequest(const std::vector<std::string>& words, Request& request, std::string& message) {
  std::vector<std::string> plain;
  SwitchesSeen seen;
  for (const std::string& word : words) {
    if (!IsSwitchWord(word)) {
      plain.push_back(DosFormOfWord(word));
      continue;
    }
    const std::string low = LowerSwitchWord(word);
    if (low == "-d" || low == "-e") {
      (low == "-d" ? request.folders : request.exact) = true;
      continue;
    }
    if (!ApplySwitchRow(Switches, word, low, request.action, request.overwrite, seen, message)) return false;
  }
  if (plain.empty()) {
    message = "No archive named.";
    return false;
  }
  request.archive = plain.front();
  plain.erase(plain.begin());
  // The console form writes no files: with exact names its last word is a member whatever
  // it ends in.
  const bool targetWord = !(request.exact && request.action == Action::Console);
  if (targetWord && !plain.empty() && plain.back()[0] != '@' &&
      IsFolderWord(plain.back(), request.action == Action::Console)) {
    request.target = plain.back();
    plain.pop_back();
  }
  std::vector<std::string> typed;
  if (!ExpandNameLists(plain, typed, message)) return false;
  request.names = request.exact ? StoredNames(typed) : MatchNames(typed);
  return true;
}

// The members a run takes, chosen as the walk meets them; names that chose none are said.
// The console form writes what it takes into one stream: there a name without wildcards takes
// the member of exactly that path, never README and docs/readme as well. Exact names (-e, the
// program's own calls) take exactly their member in every form, wildcards and all.
struct Chooser {
  const std::vector<std::string>& names;
  const bool whole;
  const bool exact;
  std::vector<bool> used;
  Chooser(const std::vector<std::string>& n, bool wholeNames, bool exactNames)
      : names(n), whole(wholeNames), exact(exactNames), used(n.size(), false) {}
  bool Takes(const std::string& path) {
    if (names.empty()) return true;
    bool taken = false;
    for (size_t i = 0; i < names.size(); ++i) {
      const bool chooses = exact || (whole && !HasWildcard(names[i])) ? names[i] == path : NameChooses(names[i], path);
      if (chooses) taken = used[i] = true;
    }
    return taken;
  }
  int ReportUnused() const {
    int count = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (!used[i]) {
        std::fprintf(Messages, "No member matching %s\n", Shown(names[i]).c_str());
        ++count;
      }
    }
    return count;
  }
};

std::string LocalDate(const OtherMember& m) {
  if (!m.HasTime) return "--------";
  time_t t = static_cast<time_t>(m.ModifiedTime);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                (local.tm_year % 100 + 100) % 100);
  return text;
}

std::string LocalTime(const OtherMember& m) {
  if (!m.HasTime) return "-----";
  time_t t = static_cast<time_t>(m.ModifiedTime);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

const char* TypeText(OtherEntryType type) {
  switch (type) {
    case OtherEntryType::File: return "File";
    case OtherEntryType::Directory: return "Folder";
    case OtherEntryType::Symlink: return "Link";
    case OtherEntryType::Hardlink: return "HardLink";
    case OtherEntryType::Device: return "Device";
  }
  return "";
}

const char* DeviceWord(std::uint32_t) { return "a device, pipe or socket"; }

// The archive's damage as a message says it, once, after the members read before it.
int SayDamage(const OtherArchive& archive, const std::string& shownArchive, size_t members) {
  if (!archive.Recognised()) {
    std::fprintf(Messages, "XTRACT: %s: not an archive XTRACT reads (%s)\n", shownArchive.c_str(),
                 archive.Error().c_str());
    return ExitArchive;
  }
  std::fprintf(Messages, "XTRACT: %s is damaged after %zu members: %s\n", shownArchive.c_str(), members,
               archive.Error().c_str());
  return ExitArchive;
}

// Reads the current member's data to sink (true: keep going); false with the problem, and
// damaged set when the archive's data were at fault.
bool PourMember(OtherArchive& archive, const std::function<bool(const void*, size_t)>& sink, std::string& problem,
                bool& damaged) {
  damaged = false;
  const void* piece = nullptr;
  size_t size = 0;
  for (;;) {
    OtherStep step = archive.ReadData(piece, size);
    if (step == OtherStep::End) return true;
    if (step == OtherStep::Error) {
      problem = archive.Error();
      damaged = true;
      return false;
    }
    if (size > 0 && !sink(piece, size)) return false;
  }
}

bool HasData(const OtherMember& m) {
  return m.Type == OtherEntryType::File || (m.Type == OtherEntryType::Hardlink && m.Size > 0);
}

int RunView(OtherArchive& archive, Chooser& chooser, const std::string& shownArchive) {
  unsigned long long total = 0;
  size_t count = 0, walked = 0;
  int status = ExitOk;
  OtherMember m;
  for (;;) {
    OtherStep step = archive.Next(m);
    if (walked == 0 && archive.Recognised()) {
      std::printf("Archive: %s  (%s)\n\n", shownArchive.c_str(), archive.Method().c_str());
      std::printf(" Length      Size    Date    Time   Type      Name\n");
      std::printf(" ------      ----    ----    ----   ----      ----\n");
    }
    if (step == OtherStep::End) break;
    if (step == OtherStep::Error) {
      status = SayDamage(archive, shownArchive, walked);
      if (walked == 0) return status;
      break;
    }
    ++walked;
    const std::string path = MemberPath(m.Name);
    if (path.empty() || !chooser.Takes(path)) continue;
    std::int64_t size = m.Size;
    if (size < 0 && m.Type == OtherEntryType::File) {
      // A single compressed file says its size only when read through.
      std::string problem;
      bool damaged = false;
      std::int64_t counted = 0;
      if (PourMember(
              archive,
              [&](const void*, size_t n) {
                counted += static_cast<std::int64_t>(n);
                return true;
              },
              problem, damaged)) {
        size = counted;
      }
    }
    char sizeText[24], packedText[24];
    if (size >= 0)
      std::snprintf(sizeText, sizeof sizeText, "%7lld", static_cast<long long>(size));
    else
      std::snprintf(sizeText, sizeof sizeText, "%7s", "-");
    if (m.PackedSize >= 0)
      std::snprintf(packedText, sizeof packedText, "%9lld", static_cast<long long>(m.PackedSize));
    else
      std::snprintf(packedText, sizeof packedText, "%9s", "-");
    std::string name = Shown(path);
    if (m.Type == OtherEntryType::Symlink) name += " -> " + Shown(m.LinkTarget);
    if (m.Type == OtherEntryType::Hardlink) name += " == " + Shown(MemberPath(m.LinkTarget));
    std::printf("%s %s  %s  %s  %-8s  %s\n", sizeText, packedText, LocalDate(m).c_str(), LocalTime(m).c_str(),
                TypeText(m.Type), name.c_str());
    if (size > 0) total += static_cast<unsigned long long>(size);
    ++count;
  }
  std::printf(" ------                                       ----\n");
  std::printf("%7llu                                       %zu\n", total, count);
  if (status == ExitOk && chooser.ReportUnused() > 0) status = ExitWarning;
  return status;
}

int RunTest(OtherArchive& archive, Chooser& chooser, const std::string& shownArchive) {
  size_t tested = 0, walked = 0;
  int errors = 0;
  OtherMember m;
  for (;;) {
    OtherStep step = archive.Next(m);
    if (step == OtherStep::End) break;
    if (step == OtherStep::Error) {
      SayDamage(archive, shownArchive, walked);
      ++errors;
      break;
    }
    ++walked;
    const std::string path = MemberPath(m.Name);
    if (path.empty() || !HasData(m) || !chooser.Takes(path)) continue;
    std::string problem;
    bool damaged = false;
    bool ok = PourMember(
        archive, [](const void*, size_t) { return true; }, problem, damaged);
    std::printf("Testing: %s %s\n", PadToCells(Shown(path), 24).c_str(), ok ? "OK" : ("damaged: " + problem).c_str());
    ++tested;
    if (!ok) {
      ++errors;
      break;  // the stream after damaged data cannot be trusted
    }
  }
  int unused = chooser.ReportUnused();
  if (errors == 0) {
    std::printf("No errors detected in %zu members.\n", tested);
    return unused > 0 ? ExitWarning : ExitOk;
  }
  std::printf("The archive has errors (%zu members tested).\n", tested);
  return ExitArchive;
}

// A hard link without data of its own: the member it repeats, and where its copy goes.
struct PendingLink {
  std::string target;    // MemberPath of the member whose data it repeats
  std::string path;      // its own MemberPath (for the console form and messages)
  std::string relative;  // where it goes below the target folder (extraction)
  mode_t mode = 0666;
  bool replaces = false;
  std::int64_t time = 0;
  bool hasTime = false;
};

// Writes every pending link's data from a second walk over the archive: one pass for all.
template <typename Sink>
int SecondPass(const std::string& archiveHost, std::vector<PendingLink>& pending, Sink sinkFor) {
  int status = ExitOk;
  std::unordered_multimap<std::string, size_t> byTarget;
  for (size_t i = 0; i < pending.size(); ++i) byTarget.emplace(pending[i].target, i);
  std::vector<bool> done(pending.size(), false);
  OtherArchive archive;
  if (!archive.Open(archiveHost)) return ExitArchive;
  OtherMember m;
  while (!byTarget.empty() && archive.Next(m) == OtherStep::Ok) {
    if (!HasData(m)) continue;
    auto range = byTarget.equal_range(MemberPath(m.Name));
    if (range.first == range.second) continue;
    std::vector<size_t> links;
    for (auto it = range.first; it != range.second; ++it) links.push_back(it->second);
    byTarget.erase(range.first, range.second);
    // The data go to the first link; the others are copies of it.
    status = std::max(status, sinkFor(archive, links, pending));
    for (size_t i : links) done[i] = true;
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!done[i]) {
      std::fprintf(Messages, "Skipped: %s (a hard link to %s, which the archive does not hold)\n",
                   Shown(pending[i].path).c_str(), Shown(pending[i].target).c_str());
      status = std::max(status, ExitWarning);
    }
  }
  return status;
}

int RunConsole(OtherArchive& archive, Chooser& chooser, const std::string& archiveHost,
               const std::string& shownArchive) {
  int status = ExitOk;
  size_t walked = 0;
  std::vector<PendingLink> pending;
  auto out = [](const void* data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; };
  OtherMember m;
  for (;;) {
    OtherStep step = archive.Next(m);
    if (step == OtherStep::End) break;
    if (step == OtherStep::Error) {
      status = SayDamage(archive, shownArchive, walked);
      break;
    }
    ++walked;
    const std::string path = MemberPath(m.Name);
    if (path.empty() || !chooser.Takes(path)) continue;
    if (m.Type == OtherEntryType::Symlink) {
      if (!out(m.LinkTarget.data(), m.LinkTarget.size())) return ExitWrite;
      continue;
    }
    if (m.Type == OtherEntryType::Hardlink && !HasData(m)) {
      PendingLink link;
      link.target = MemberPath(m.LinkTarget);
      link.path = path;
      pending.push_back(link);
      continue;
    }
    if (!HasData(m)) continue;
    std::string problem;
    bool damaged = false;
    if (!PourMember(archive, out, problem, damaged)) {
      if (!damaged) return ExitWrite;
      std::fprintf(Messages, "%s: damaged: %s\n", Shown(path).c_str(), problem.c_str());
      status = ExitArchive;
      break;
    }
  }
  if (!pending.empty() && status == ExitOk) {
    status = SecondPass(archiveHost, pending,
                        [&](OtherArchive& again, const std::vector<size_t>& links, std::vector<PendingLink>&) {
                          int result = ExitOk;
                          std::string problem;
                          bool damaged = false;
                          // Every link shows the same bytes: read once, and kept aside for the links after the first.
                          FILE* kept = links.size() > 1 ? std::tmpfile() : nullptr;
                          if (links.size() > 1 && kept == nullptr) return ExitWrite;
                          auto outAndKept = [&](const void* data, size_t size) {
                            return out(data, size) && (kept == nullptr || std::fwrite(data, 1, size, kept) == size);
                          };
                          if (!PourMember(again, outAndKept, problem, damaged))
                            result = damaged ? ExitArchive : ExitWrite;
                          for (size_t n = 1; kept != nullptr && result == ExitOk && n < links.size(); ++n) {
                            std::rewind(kept);
                            char buffer[1 << 16];
                            size_t got = 0;
                            while (result == ExitOk && (got = std::fread(buffer, 1, sizeof buffer, kept)) > 0) {
                              if (!out(buffer, got)) result = ExitWrite;
                            }
                            if (std::ferror(kept)) result = ExitWrite;
                          }
                          if (kept != nullptr) std::fclose(kept);
                          return result;
                        });
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = ExitWrite;
  if (status == ExitOk && chooser.ReportUnused() > 0) status = ExitWarning;
  return status;
}

// What an extraction made, for its summary and its exit status.
struct ExtractCounts {
  size_t files = 0, symlinks = 0, hardlinks = 0, devices = 0, folders = 0;
  size_t nameTaken = 0;
  int warnings = 0;
  int failures = 0;
  int failureStatus = ExitOk;
};

struct Extraction {
  const Request& request;
  std::string targetHost;
  TargetFolders folders;
  ExtractCounts counts;
  std::unordered_set<size_t> written;  // hashes of the relative paths this run has made
  // Without -d: each name taken, with the member that took it.
  std::unordered_map<std::string, std::string> flatOwners;
  std::vector<std::pair<std::string, std::int64_t>> folderTimes;
  std::vector<PendingLink> pending;
  MemberFile file;  // one at a time: memory is one piece of data, whatever the member

  explicit Extraction(const Request& r) : request(r) {}

  void Warn(const char* verb, const std::string& shown, const std::string& why) {
    std::printf("%s: %s (%s)\n", verb, shown.c_str(), why.c_str());
    ++counts.warnings;
  }

  void Fail(const std::string& shown, const std::string& problem, bool damaged) {
    std::printf("Extracting: %s -- failed: %s%s\n", shown.c_str(), damaged ? "damaged: " : "", problem.c_str());
    ++counts.failures;
    counts.failureStatus = std::max(counts.failureStatus, damaged ? ExitArchive : ExitWrite);
  }

  // The folder a file goes into and its name there; -1 when it must not be made.
  int Place(const std::string& relative, const std::string& shown, std::string& name) {
    size_t slash = relative.rfind('/');
    std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    std::string problem;
    bool throughLink = false;
    int dirFd = folders.Folder(folder, true, problem, throughLink);
    if (dirFd < 0) Warn(throughLink ? "Refused" : "Skipped", shown, problem);
    return dirFd;
  }

  // Whether a file of that name may be made there: nothing in the way, or a file the
  // overwrite rule lets this member replace.
  bool MayWrite(int dirFd, const std::string& name, const std::string& relative, const std::string& shown,
                std::int64_t memberTime, bool& replaces) {
    replaces = false;
    struct stat existing;
    if (fstatat(dirFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(existing.st_mode)) {
      Warn("Skipped", shown, "a folder of that name exists");
      return false;
    }
    // A device, a pipe or a socket is never replaced by a file.
    if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
      Warn("Skipped", shown,
           S_ISFIFO(existing.st_mode)   ? "a pipe of that name exists"
           : S_ISSOCK(existing.st_mode) ? "a socket of that name exists"
                                        : "a device of that name exists");
      return false;
    }
    uint8_t attr = 0;
    if (S_ISREG(existing.st_mode) && HostGetDosAttr(targetHost + "/" + relative, attr) == 0 &&
        (attr & DosAttrReadOnly) != 0) {
      Warn("Skipped", shown, "the file is read-only");
      return false;
    }
    bool replace = false;
    switch (request.overwrite) {
      case Overwrite::Always: replace = true; break;
      case Overwrite::WhenNewer: replace = memberTime > static_cast<std::int64_t>(existing.st_mtime); break;
      case Overwrite::Ask: replace = AskYesNo(Shown(relative) + " exists. Overwrite (y/n)? "); break;
    }
    if (!replace) {
      if (request.overwrite == Overwrite::WhenNewer) std::printf("Skipped: %s (not newer)\n", shown.c_str());
      return false;
    }
    replaces = true;
    return true;
  }

  static mode_t ModeOf(std::uint32_t mode) { return (mode & 0777) != 0 ? static_cast<mode_t>(mode & 0777) : 0666; }

  void Written(const std::string& relative) { written.insert(std::hash<std::string>{}(relative)); }
  bool WrittenThisRun(const std::string& relative) const {
    return written.count(std::hash<std::string>{}(relative)) != 0;
  }

  // Writes bytes from pour to relative; false (after its message) when it failed.
  bool WriteFile(const std::string& relative, const std::string& shown, mode_t mode, bool replaces, std::int64_t time,
                 bool hasTime, int dirFd, const std::string& name,
                 const std::function<bool(const std::function<bool(const void*, size_t)>&, std::string&, bool&)>& pour,
                 bool& damaged) {
    damaged = false;
    std::string problem;
    if (!BeginMemberFile(file, dirFd, name, mode, replaces, problem)) {
      Fail(shown, problem, false);
      return false;
    }
    std::string writeProblem;
    bool poured = pour([&](const void* data, size_t size) { return WriteMemberFile(file, data, size, writeProblem); },
                       problem, damaged);
    if (!poured) {
      AbandonMemberFile(file);
      Fail(shown, damaged ? problem : writeProblem, damaged);
      return false;
    }
    if (!CommitMemberFile(file, static_cast<time_t>(time), hasTime, problem)) {
      Fail(shown, problem, false);
      return false;
    }
    Written(relative);
    return true;
  }

  // A copy of a file this run has written (the data of a hard link's other name).
  bool CopyWritten(const std::string& fromRelative, const std::string& relative, const std::string& shown, mode_t mode,
                   std::int64_t time, bool hasTime) {
    std::string fromName, name;
    int fromDir = Place(fromRelative, shown, fromName);
    if (fromDir < 0) return false;
    int in = openat(fromDir, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
      Fail(shown, "cannot read " + Shown(fromRelative), false);
      return false;
    }
    int dirFd = Place(relative, shown, name);
    bool replaces = false;
    bool ok = false;
    if (dirFd >= 0 && (WrittenThisRun(relative) || MayWrite(dirFd, name, relative, shown, time, replaces))) {
      replaces = replaces || WrittenThisRun(relative);
      bool damaged = false;
      ok = WriteFile(
          relative, shown, mode, replaces, time, hasTime, dirFd, name,
          [&](const std::function<bool(const void*, size_t)>& sink, std::string& problem, bool&) {
            static char buffer[1 << 16];
            for (;;) {
              ssize_t n = read(in, buffer, sizeof buffer);
              if (n < 0 && errno == EINTR) continue;
              if (n < 0) {
                problem = WriteProblem(errno);
                return false;
              }
              if (n == 0) return true;
              if (!sink(buffer, static_cast<size_t>(n))) return false;
            }
          },
          damaged);
    }
    close(in);
    return ok;
  }

  // Without -d, a/readme and b/readme both come out as readme: the first keeps the name and a
  // later one is refused, never written over it. The same path again (a tar appended to) is the
  // newer copy of one file and goes on as it would with -d.
  bool TakeFlatName(const std::string& relative, const std::string& path, const std::string& shown) {
    if (request.folders) return true;
    auto [owner, fresh] = flatOwners.try_emplace(relative, path);
    if (fresh || owner->second == path) return true;
    std::printf("Refused: %s (%s took the name %s)\n", shown.c_str(), Shown(owner->second).c_str(),
                Shown(relative).c_str());
    ++counts.nameTaken;
    return false;
  }

  // One member as the walk meets it; false when the archive's data failed (the walk ends).
  bool Member(OtherArchive& archive, const OtherMember& m, const std::string& path) {
    const std::string shown = Shown(path);
    const bool isFolder = m.Type == OtherEntryType::Directory;
    std::string relative, problem;
    if (!PlanXtractTarget(path, isFolder, request.folders, relative, problem)) {
      Warn("Refused", shown, problem);
      return true;
    }
    if (relative.empty()) return true;  // a folder entry in a flat extraction
    if (isFolder) {
      bool throughLink = false;
      if (folders.Folder(relative, true, problem, throughLink) < 0) {
        Warn(throughLink ? "Refused" : "Skipped", shown, problem);
      } else {
        ++counts.folders;
        if (m.HasTime) folderTimes.emplace_back(relative, m.ModifiedTime);
      }
      return true;
    }
    if (m.Type == OtherEntryType::Device) {
      std::printf("Skipped: %s (%s)\n", shown.c_str(), DeviceWord(m.Mode));
      ++counts.devices;
      return true;
    }
    const mode_t mode = ModeOf(m.Mode);
    if (m.Type == OtherEntryType::Hardlink && !HasData(m)) {
      const std::string from = MemberPath(m.LinkTarget);
      std::string fromRelative;
      if (PlanXtractTarget(from, false, request.folders, fromRelative, problem) && WrittenThisRun(fromRelative)) {
        if (fromRelative == relative) return true;  // flattened onto the file it repeats
        if (!TakeFlatName(relative, path, shown)) return true;
        if (CopyWritten(fromRelative, relative, shown, mode, m.ModifiedTime, m.HasTime)) {
          std::printf("Extracting: %s (a copy of %s)\n", shown.c_str(), Shown(from).c_str());
          ++counts.hardlinks;
        }
        return true;
      }
      if (!TakeFlatName(relative, path, shown)) return true;
      PendingLink link;
      link.target = from;
      link.path = path;
      link.relative = relative;
      link.mode = mode;
      link.time = m.ModifiedTime;
      link.hasTime = m.HasTime;
      pending.push_back(std::move(link));
      return true;
    }
    if (!TakeFlatName(relative, path, shown)) return true;
    std::string name;
    int dirFd = Place(relative, shown, name);
    if (dirFd < 0) return true;
    bool replaces = false;
    if (!MayWrite(dirFd, name, relative, shown, m.ModifiedTime, replaces)) return true;
    bool damaged = false;
    if (m.Type == OtherEntryType::Symlink) {
      // The DOS view has no links: the file holds the link's target, as a ZIP member's link does.
      if (!WriteFile(
              relative, shown, 0666, replaces, m.ModifiedTime, m.HasTime, dirFd, name,
              [&](const std::function<bool(const void*, size_t)>& sink, std::string&, bool&) {
                return sink(m.LinkTarget.data(), m.LinkTarget.size());
              },
              damaged)) {
        return true;  // said by WriteFile
      }
      std::printf("Extracting: %s (a symbolic link to %s)\n", shown.c_str(), Shown(m.LinkTarget).c_str());
      ++counts.symlinks;
      return true;
    }
    bool ok = WriteFile(
        relative, shown, mode, replaces, m.ModifiedTime, m.HasTime, dirFd, name,
        [&](const std::function<bool(const void*, size_t)>& sink, std::string& p, bool& d) {
          return PourMember(archive, sink, p, d);
        },
        damaged);
    if (damaged) return false;
    if (!ok) return true;
    std::printf("Extracting: %s\n", shown.c_str());
    if (m.Type == OtherEntryType::Hardlink) {
      // A cpio gives a hard link's data with its last name: the earlier name made empty
      // gets them too.
      ++counts.hardlinks;
      std::string fromRelative;
      const std::string from = MemberPath(m.LinkTarget);
      if (PlanXtractTarget(from, false, request.folders, fromRelative, problem) && fromRelative != relative &&
          WrittenThisRun(fromRelative)) {
        CopyWritten(relative, fromRelative, Shown(from), mode, m.ModifiedTime, m.HasTime);
      }
    } else {
      ++counts.files;
    }
    return true;
  }

  void SetFolderTimes() {
    folders.CloseAll();
    // The deepest first: making a file in a folder would change its time again.
    std::sort(folderTimes.begin(), folderTimes.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [relative, when] : folderTimes) {
      std::string problem;
      int fd = OpenFolderUnder(folders.targetFd, relative, false, ShownNamePart, problem);
      if (fd < 0) continue;
      struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
      futimens(fd, times);
      close(fd);
    }
  }
};

int RunExtract(const Request& request, OtherArchive& archive, Chooser& chooser, const std::string& archiveHost,
               const std::string& shownArchive) {
  Extraction x(request);
  std::string targetDos = request.target.empty() ? std::string(".") : request.target;
  uint16_t error = HostPathFor(targetDos, x.targetHost, true);
  struct stat st;
  if (error != 0 || stat(x.targetHost.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::printf("Target folder %s not found.\n", Shown(targetDos).c_str());
    return ExitUsage;
  }
  x.folders.targetFd = open(x.targetHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (x.folders.targetFd < 0) {
    std::printf("Target folder %s not found.\n", Shown(targetDos).c_str());
    return ExitUsage;
  }
  int status = ExitOk;
  size_t walked = 0;
  OtherMember m;
  for (;;) {
    OtherStep step = archive.Next(m);
    if (step == OtherStep::End) break;
    if (step == OtherStep::Error) {
      status = SayDamage(archive, shownArchive, walked);
      break;
    }
    ++walked;
    const std::string path = MemberPath(m.Name);
    if (path.empty() || !chooser.Takes(path)) continue;
    if (!x.Member(archive, m, path)) {
      status = ExitArchive;
      break;
    }
  }
  if (!x.pending.empty() && status == ExitOk) {
    status = SecondPass(
        archiveHost, x.pending,
        [&](OtherArchive& again, const std::vector<size_t>& links, std::vector<PendingLink>& pending) {
          int result = ExitOk;
          // The data go to the first link that may be made; one the rules keep back (said by
          // Place or MayWrite) leaves the others theirs.
          std::unordered_set<std::string> tried;
          std::string name;
          int dirFd = -1;
          bool replaces = false;
          size_t chosen = links.size();
          for (size_t n = 0; n < links.size() && chosen == links.size(); ++n) {
            const PendingLink& link = pending[links[n]];
            if (!tried.insert(link.relative).second) continue;
            dirFd = x.Place(link.relative, Shown(link.path), name);
            if (dirFd >= 0 && x.MayWrite(dirFd, name, link.relative, Shown(link.path), link.time, replaces)) chosen = n;
          }
          if (chosen == links.size()) return result;
          const PendingLink& first = pending[links[chosen]];
          const std::string shown = Shown(first.path);
          bool damaged = false;
          if (!x.WriteFile(
                  first.relative, shown, first.mode, replaces, first.time, first.hasTime, dirFd, name,
                  [&](const std::function<bool(const void*, size_t)>& sink, std::string& p, bool& d) {
                    return PourMember(again, sink, p, d);
                  },
                  damaged)) {
            return damaged ? ExitArchive : ExitOk;
          }
          std::printf("Extracting: %s (a copy of %s)\n", shown.c_str(), Shown(first.target).c_str());
          ++x.counts.hardlinks;
          for (size_t n = chosen + 1; n < links.size(); ++n) {
            const PendingLink& other = pending[links[n]];
            if (tried.count(other.relative) != 0) continue;
            if (x.CopyWritten(first.relative, other.relative, Shown(other.path), other.mode, other.time,
                              other.hasTime)) {
              std::printf("Extracting: %s (a copy of %s)\n", Shown(other.path).c_str(), Shown(other.target).c_str());
              ++x.counts.hardlinks;
            }
          }
          return result;
        });
  }
  x.SetFolderTimes();
  close(x.folders.targetFd);
  x.folders.targetFd = -1;
  const ExtractCounts& c = x.counts;
  std::string summary = Counted(c.files, "file", "files") + " extracted";
  if (c.symlinks > 0) {
    summary += "; " + Counted(c.symlinks, "symbolic link as a file holding its target",
                              "symbolic links as files holding their targets");
  }
  if (c.hardlinks > 0) summary += "; " + Counted(c.hardlinks, "hard link as a copy", "hard links as copies");
  if (c.devices > 0)
    summary += "; " + Counted(c.devices, "device, pipe or socket skipped", "devices, pipes or sockets skipped");
  if (c.nameTaken > 0) {
    summary += "; " + Counted(c.nameTaken, "member refused: its name was taken (-d keeps the folders)",
                              "members refused: their names were taken (-d keeps the folders)");
  }
  std::printf("%s.\n", summary.c_str());
  if (chooser.ReportUnused() > 0) ++x.counts.warnings;
  if (status != ExitOk) return status;
  if (c.failures > 0) return c.failureStatus;
  if (c.nameTaken > 0) return ExitNameTaken;
  return c.warnings > 0 || c.devices > 0 ? ExitWarning : ExitOk;
}

int RunRequest(const Request& request);

}  // namespace

int main(int argc, char** argv) {
  NameLocalZone();
  DosInitHost();
  Request request;
  std::string message;
  std::vector<std::string> words = ToolCommandWords(argc, argv);
  if (std::any_of(words.begin(), words.end(), IsHelpWord)) {
    std::fputs(Usage, stdout);
    return ExitOk;
  }
  if (!ParseRequest(words, request, message)) {
    std::printf("XTRACT: %s\n%s", message.c_str(), Usage);
    return ExitUsage;
  }
  if (request.action == Action::Console) Messages = ConsoleMessages();
  const int status = RunRequest(request);
  if (request.action == Action::Console) EndPipedStream(status);
  std::fflush(stdout);
  return status;
}

namespace {

int RunRequest(const Request& request) {
  const std::string shownArchive = Shown(request.archive);
  std::string archiveHost;
  uint16_t error = HostPathFor(request.archive, archiveHost, true);
  if (error != 0) {
    std::fprintf(Messages, "XTRACT: %s: %s\n", shownArchive.c_str(), DosErrorText(error).c_str());
    return ExitArchive;
  }
  struct stat st;
  if (stat(archiveHost.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(Messages, "XTRACT: %s: not a file\n", shownArchive.c_str());
    return ExitArchive;
  }
  OtherArchive archive;
  if (!archive.Open(archiveHost) && !archive.Recognised()) {
    std::fprintf(Messages, "XTRACT: %s: not an archive XTRACT reads (%s)\n", shownArchive.c_str(),
                 archive.Error().c_str());
    return ExitArchive;
  }
  Chooser chooser(request.names, request.action == Action::Console, request.exact);
  int status = ExitOk;
  switch (request.action) {
    case Action::View: status = RunView(archive, chooser, shownArchive); break;
    case Action::Test: status = RunTest(archive, chooser, shownArchive); break;
    case Action::Console: status = RunConsole(archive, chooser, archiveHost, shownArchive); break;
    case Action::Extract: status = RunExtract(request, archive, chooser, archiveHost, shownArchive); break;
  }
  return status;
}

}  // namespace
