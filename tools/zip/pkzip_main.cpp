// PKZIP.EXE: adds files to a ZIP archive, freshens, updates, moves and deletes members.
//   PKZIP [-a|-f|-u|-i|-m|-d] [-EAn] [-EBn] [-z] [-P] archive[.ZIP] [names ...] [@list ...]
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/console_prompt.h"
#include "common/file_args.h"
#include "common/local_zone.h"
#include "common/shown_text.h"
#include "common/tool_args.h"
#include "common/wildcard.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_find.h"
#include "platform/host/dos_names.h"
#include "platform/host/safe_write.h"
#include "zip/zip_archive.h"
#include "zip/zip_cmdline.h"
#include "zip/zip_text.h"

namespace {

const char* const Usage =
    "Usage: PKZIP [-a|-f|-u|-i|-m|-mf|-mu|-d] [-EA1..4] [-EB1..4] [-z] [-P] archive[.ZIP] [names] [@list]\n"
    "  -a add, -f freshen, -u update, -i add changed files, -m move (-mf, -mu freshen\n"
    "  or update and move), -d delete members; -EA and -EB set the compression of text\n"
    "  and binary files (1 fastest to 4 smallest), -z asks the archive comment,\n"
    "  -P stores the folders a name was given through.\n";

// Changed picks files by their archive attribute. The Move forms select as Add, Freshen and Update
// do and then delete the source file. None means no action switch has been seen yet; parsing turns
// it into Add at the end.
enum class ZipAction { None, Add, Freshen, Update, Changed, Move, MoveFreshen, MoveUpdate, Delete };

struct SwitchRow {
  const char* word;  // upper case
  ZipAction action;
};

constexpr SwitchRow ActionSwitches[] = {
    {"-A", ZipAction::Add},         {"-F", ZipAction::Freshen}, {"-U", ZipAction::Update},
    {"-I", ZipAction::Changed},     {"-M", ZipAction::Move},    {"-MF", ZipAction::MoveFreshen},
    {"-MU", ZipAction::MoveUpdate}, {"-D", ZipAction::Delete},
};

struct ZipRequest {
  ZipAction action = ZipAction::None;
  int textFactor = 0;  // 0: no switch given
  int binFactor = 0;
  bool askComment = false;
  bool paths = false;              // -P: the folders the names were given with are stored too
  std::string archive;             // DOS name, with extension
  std::vector<std::string> names;  // file names and patterns (or member names for -d)
};

bool ParseRequest(const std::vector<std::string>& words, ZipRequest& request, std::string& message) {
  std::vector<std::string> plain;
  std::string archiveWord;  // as typed
  for (const std::string& word : words) {
    if (!IsSwitchWord(word)) {
      if (plain.empty()) archiveWord = word;
      plain.push_back(DosFormOfWord(word));
      continue;
    }
    std::string up = UpperCase(word);
    bool known = false;
    for (const SwitchRow& row : ActionSwitches) {
      if (up != row.word) continue;
      if (request.action != ZipAction::None && request.action != row.action) {
        message = "Conflicting switches: " + word;
        return false;
      }
      request.action = row.action;
      known = true;
    }
    if (!known && up.size() == 4 && up[1] == 'E' && (up[2] == 'A' || up[2] == 'B') && up[3] >= '1' && up[3] <= '4') {
      (up[2] == 'A' ? request.textFactor : request.binFactor) = up[3] - '0';
      known = true;
    }
    if (!known && up == "-Z") {
      request.askComment = true;
      known = true;
    }
    if (!known && up == "-P") {
      request.paths = true;
      known = true;
    }
    if (!known) {
      message = "Unknown switch: " + word;
      return false;
    }
  }
  if (request.action == ZipAction::None) request.action = ZipAction::Add;
  if (plain.empty()) {
    message = "No archive named.";
    return false;
  }
  request.archive = NewFileDosPath(archiveWord, WithZipExtension(plain.front()));
  plain.erase(plain.begin());
  return ExpandNameLists(plain, request.names, message);
}

// Compares device and inode, so two spellings of one path or two hard links count as the same
// file. If either file cannot be examined the answer is false; with an archive that does not exist
// yet, no found file is dropped.
bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The archive as it is before the run, to be told apart from the files added; a new archive
// is none of them, and no file needs a look for it.
struct ArchiveIdentity {
  struct stat st {};
  bool exists = false;
  explicit ArchiveIdentity(const std::string& host) { exists = stat(host.c_str(), &st) == 0; }
  // A file of another size is another file: only one of the archive's size needs a look.
  bool Is(const DosFileMatch& file) const {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (!exists || file.Size != (size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size)) return false;
    struct stat other;
    return stat(file.HostPath.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
  }
};

// The files a name or wildcard pattern names, as DOS find lists them (no folders or system
// files; hidden files, a host's dot-files, only when named whole).
void FindFiles(const std::string& pattern, const ArchiveIdentity& archive, std::vector<DosFileMatch>& found,
               int& warnings) {
  std::vector<DosFileMatch> matches;
  int error = ExpandFileSpec(pattern, matches);
  if (error != 0) {
    std::printf("No file matching %s: %s\n", pattern.c_str(), DosErrorText(static_cast<uint16_t>(error)).c_str());
    ++warnings;
    return;
  }
  for (DosFileMatch& m : matches) {
    if (!archive.Is(m)) found.push_back(std::move(m));  // never the archive into itself
  }
}

bool AskComment(const std::string& archive, const std::string& current, std::string& comment) {
  if (!current.empty())
    std::printf("Current comment of %s:\n%s\n", archive.c_str(), ShownText(current, false, true).c_str());
  std::printf("Enter the comment for %s (an empty line ends it; none keeps the old one):\n", archive.c_str());
  std::string line;
  comment.clear();
  while (ReadConsoleLine("", 0xFFFF, line) && !line.empty()) {
    if (!comment.empty()) comment += "\r\n";
    comment += line;
    if (comment.size() >= 0xFFFF) {
      comment.resize(0xFFFF);
      break;
    }
  }
  return !comment.empty();
}

// A member named by its stored or its host name; of names that differ only in case
// (README.TXT, readme.txt, Readme.txt) an exact one takes only its own member.
bool NamedExactly(const ZipMember& m, const std::string& name) { return name == m.Name || name == m.HostName; }

int RunDelete(const ZipRequest& request, zip_t* archive, const std::string& archiveHost) {
  std::vector<ZipMember> members = ListZipMembers(archive);
  ZipChanges changes;
  int warnings = 0;
  TakeMemberHostNames(archiveHost, members);
  std::set<uint64_t> chosen;
  for (const std::string& name : request.names) {
    bool any = false;
    const bool exact =
        std::any_of(members.begin(), members.end(), [&](const ZipMember& m) { return NamedExactly(m, name); });
    for (const ZipMember& m : members) {
      bool match = HasWildcard(name) ? MatchDosPattern(name, m.Name) || MatchDosPattern(name, m.HostName)
                   : exact           ? NamedExactly(m, name)
                                     : UpperCase(name) == UpperCase(m.Name) || UpperCase(name) == UpperCase(m.HostName);
      if (!match) continue;
      any = true;
      if (chosen.insert(m.Index).second) changes.Deletes.push_back(m.Index);
    }
    if (!any) {
      std::printf("No member matching %s\n", name.c_str());
      ++warnings;
    }
  }
  if (request.names.empty()) {
    std::printf("No member names given: nothing deleted.\n");
    zip_discard(archive);
    return ExitUsage;
  }
  if (changes.Deletes.empty()) {
    zip_discard(archive);
    std::printf("Nothing to delete.\n");
    return ExitWarning;
  }
  std::vector<AddOutcome> outcomes;
  std::string message;
  if (!WriteZipChanges(archive, archiveHost, changes, outcomes, message)) {
    std::printf("Cannot write %s: %s. The archive is unchanged.\n", request.archive.c_str(), message.c_str());
    return ExitWrite;
  }
  for (const ZipMember& m : members) {
    if (chosen.count(m.Index) != 0) std::printf("  Deleting: %s\n", ShownText(m.HostName, true).c_str());
  }
  return warnings > 0 ? ExitWarning : ExitOk;
}

// By the real times where the member has one, else in DOS's two-second steps.
bool FileNewerThanMember(const DosFileMatch& file, const ZipMember& member) {
  struct stat st;
  if (member.HasUnixTime && stat(file.HostPath.c_str(), &st) == 0) return st.st_mtime > member.UnixTime;
  return file.DateTime > member.DosDateTime;
}

bool TakesFile(ZipAction action, const DosFileMatch& file, const ZipMember* member) {
  switch (action) {
    case ZipAction::Freshen:
    case ZipAction::MoveFreshen: return member != nullptr && FileNewerThanMember(file, *member);
    case ZipAction::Update:
    case ZipAction::MoveUpdate: return member == nullptr || FileNewerThanMember(file, *member);
    case ZipAction::Changed: return (file.Attr & DosAttrArchive) != 0;
    default: return true;
  }
}

bool IsMove(ZipAction a) { return a == ZipAction::Move || a == ZipAction::MoveFreshen || a == ZipAction::MoveUpdate; }

// The file's own name: the last part of its host path.
std::string HostFileName(const DosFileMatch& file) { return file.HostPath.substr(file.HostPath.rfind('/') + 1); }

// The name a file is stored under: its own name; with -P behind the host names of the folders
// the command named it through (no drive, no root; "." and ".." taken as they lead).
std::string StoredName(const DosFileMatch& file, bool paths) {
  std::string name = HostFileName(file);
  if (!paths) return name;
  std::string folder = DosFolderPart(file.DosPath);
  if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
  size_t levels = 0;
  for (size_t start = 0; start < folder.size();) {
    size_t end = folder.find_first_of("\\/", start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    if (part == "..") {
      if (levels > 0) --levels;
    } else if (!part.empty() && part != ".") {
      ++levels;
    }
    start = end + 1;
  }
  std::string host = file.HostPath.substr(0, file.HostPath.rfind('/'));
  for (; levels > 0 && !host.empty(); --levels) {
    const size_t cut = host.rfind('/');
    name = host.substr(cut + 1) + "/" + name;
    host.erase(cut);
  }
  return name;
}

// The member each file stands for (null: none). A member is the file's when it holds the name
// the file is stored under; in an archive of DOS names, also when it holds the file's DOS name.
// Every member is one file's at most, and a member of the file's own name goes to it before any
// DOS name.
std::vector<const ZipMember*> MatchMembers(const std::vector<DosFileMatch>& files,
                                           const std::vector<std::string>& names,
                                           const std::vector<ZipMember>& members) {
  std::map<std::string, const ZipMember*> byHostName, byDosName;
  for (const ZipMember& m : members) {
    byHostName.emplace(m.HostName, &m);
    if (IsDos83Name(m.Name)) byDosName.emplace(m.Name, &m);
  }
  std::vector<const ZipMember*> matched(files.size(), nullptr);
  std::set<const ZipMember*> claimed;
  for (size_t i = 0; i < files.size(); ++i) {
    auto found = byHostName.find(names[i]);
    if (found != byHostName.end() && claimed.insert(found->second).second) matched[i] = found->second;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (matched[i] != nullptr || byHostName.count(names[i]) != 0 || names[i].find('/') != std::string::npos) continue;
    auto found = byDosName.find(files[i].Name);
    if (found != byDosName.end() && claimed.insert(found->second).second) matched[i] = found->second;
  }
  return matched;
}

// The forms that look at a whole folder take every file when none is named.
std::vector<std::string> AddPatterns(const ZipRequest& request) {
  std::vector<std::string> patterns = request.names;
  bool wholeFolder = request.action == ZipAction::Freshen || request.action == ZipAction::Update ||
                     request.action == ZipAction::Changed || request.action == ZipAction::MoveFreshen ||
                     request.action == ZipAction::MoveUpdate;
  if (patterns.empty() && wholeFolder) patterns.push_back("*.*");
  return patterns;
}

// What an add run writes: the changes, and the file behind each of their adds.
struct AddPlan {
  ZipChanges changes;
  std::vector<const DosFileMatch*> taken;
};

// The files the action takes, each once under its stored name, matched to the member it
// replaces. found must outlive the plan.
AddPlan PlanAdds(const ZipRequest& request, const std::vector<DosFileMatch>& found,
                 const std::vector<ZipMember>& members, int& warnings) {
  AddPlan plan;
  ZipChanges& changes = plan.changes;
  changes.Levels.text = LevelForFactor(request.textFactor);
  changes.Levels.binary = LevelForFactor(request.binFactor);
  std::map<std::string, const DosFileMatch*> takenByName;
  std::vector<std::string> storedNames;
  for (const DosFileMatch& file : found) storedNames.push_back(StoredName(file, request.paths));
  const std::vector<const ZipMember*> matched = MatchMembers(found, storedNames, members);
  for (size_t f = 0; f < found.size(); ++f) {
    const DosFileMatch& file = found[f];
    const std::string& key = storedNames[f];
    auto seen = takenByName.find(key);
    if (seen != takenByName.end()) {
      if (!SameHostFile(seen->second->HostPath, file.HostPath)) {
        std::printf("Duplicate name %s skipped (%s is added under that name)\n", file.DosPath.c_str(),
                    seen->second->DosPath.c_str());
        ++warnings;
      }
      continue;
    }
    const ZipMember* existing = matched[f];
    if (!TakesFile(request.action, file, existing)) continue;
    takenByName.emplace(key, &file);
    plan.taken.push_back(&file);
    MemberAdd add;
    add.HostPath = file.HostPath;
    add.Name = key;
    add.DosDateTime = file.DateTime;
    add.DosAttributes = file.Attr & (DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrArchive);
    add.ReplaceIndex = existing ? static_cast<int64_t>(existing->Index) : -1;
    changes.Adds.push_back(add);
  }
  return plan;
}

// Says how each file went; once the archive is safely written a moved file goes and an
// archived file's bit is cleared.
void FinishAdds(const ZipRequest& request, const AddPlan& plan, const std::vector<AddOutcome>& outcomes,
                int& warnings) {
  for (size_t i = 0; i < plan.changes.Adds.size(); ++i) {
    const MemberAdd& add = plan.changes.Adds[i];
    const AddOutcome& outcome = outcomes[i];
    const DosFileMatch& file = *plan.taken[i];
    if (!outcome.Added) {
      std::printf("Cannot read %s: %s\n", file.DosPath.c_str(), std::strerror(outcome.ErrorNumber));
      ++warnings;
      continue;
    }
    const char* verb = add.ReplaceIndex >= 0 ? "Updating" : "  Adding";
    const std::string shown = PadToCells(ShownText(add.Name, true), 12);
    if (outcome.Method == ZIP_CM_STORE) {
      std::printf("%s: %s Storing, done.\n", verb, shown.c_str());
    } else if (outcome.Size > 0) {
      unsigned saved = static_cast<unsigned>(100 - (outcome.CompressedSize * 100) / outcome.Size);
      std::printf("%s: %s Deflating (%u%%), done.\n", verb, shown.c_str(), saved);
    } else {
      std::printf("%s: %s Deflating, done.\n", verb, shown.c_str());
    }
    if (IsMove(request.action)) {
      uint16_t error = DosDelete(file.DosPath);
      if (error != 0) {
        std::printf("Cannot delete %s: %s\n", file.DosPath.c_str(), DosErrorText(error).c_str());
        ++warnings;
      }
    } else if (request.action == ZipAction::Changed) {
      DosSetAttr(file.DosPath, static_cast<uint8_t>(add.DosAttributes & ~DosAttrArchive));
    }
  }
}

int RunAdd(const ZipRequest& request, zip_t* archive, const std::string& archiveHost) {
  std::vector<ZipMember> members = ListZipMembers(archive);
  TakeMemberHostNames(archiveHost, members);
  const std::vector<std::string> patterns = AddPatterns(request);
  if (patterns.empty()) {
    std::printf("No file names given: nothing to do.\n");
    zip_discard(archive);
    return ExitUsage;
  }
  int warnings = 0;
  std::vector<DosFileMatch> found;
  const ArchiveIdentity identity(archiveHost);
  for (const std::string& pattern : patterns) FindFiles(pattern, identity, found, warnings);
  AddPlan plan = PlanAdds(request, found, members, warnings);
  ZipChanges& changes = plan.changes;
  if (request.askComment) {
    std::string comment;
    if (AskComment(request.archive, ZipArchiveComment(archive), comment)) {
      changes.SetComment = true;
      changes.Comment = comment;
    }
  }
  // A comment alone changes an archive that exists; it does not make a new one.
  if (changes.Adds.empty() && (!changes.SetComment || members.empty())) {
    zip_discard(archive);
    std::printf("Nothing to do for %s.\n", request.archive.c_str());
    return warnings > 0 ? ExitWarning : ExitOk;
  }
  std::vector<AddOutcome> outcomes;
  std::string message;
  if (!WriteZipChanges(archive, archiveHost, changes, outcomes, message)) {
    std::printf("Cannot write %s: %s. The archive is unchanged; no file was deleted.\n", request.archive.c_str(),
                message.c_str());
    return ExitWrite;
  }
  FinishAdds(request, plan, outcomes, warnings);
  if (changes.SetComment) std::printf("Comment set for %s.\n", request.archive.c_str());
  return warnings > 0 ? ExitWarning : ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  NameLocalZone();
  DosInitHost();
  ZipRequest request;
  std::string message;
  std::vector<std::string> words = ToolCommandWords(argc, argv);
  if (std::any_of(words.begin(), words.end(), IsHelpWord)) {
    std::fputs(Usage, stdout);
    return ExitOk;
  }
  if (!ParseRequest(words, request, message)) {
    std::printf("PKZIP: %s\n%s", message.c_str(), Usage);
    return ExitUsage;
  }
  std::string archiveHost;
  uint16_t error = HostPathFor(request.archive, archiveHost, false);
  if (error != 0) {
    std::printf("PKZIP: %s: %s\n", request.archive.c_str(), DosErrorText(error).c_str());
    return ExitArchive;
  }
  // "NUL" or a pipe is no archive: nothing is written there, and no file is deleted.
  if (const char* kind = SpecialFileKind(archiveHost)) {
    std::printf("PKZIP: %s is %s, not an archive file: nothing was done.\n", request.archive.c_str(), kind);
    return ExitArchive;
  }
  bool needsArchive = request.action == ZipAction::Delete || request.action == ZipAction::Freshen ||
                      request.action == ZipAction::MoveFreshen;
  uint64_t unadjusted = 0;
  zip_t* archive = OpenZipArchive(archiveHost, needsArchive ? ZipOpenMode::Existing : ZipOpenMode::CreateIfMissing,
                                  message, &unadjusted);
  if (archive == nullptr) {
    std::printf("PKZIP: %s: %s\n", request.archive.c_str(), message.c_str());
    return ExitArchive;
  }
  std::printf("Archive: %s\n", request.archive.c_str());
  if (unadjusted > 0) {
    std::printf(
        "Warning: %s has %llu bytes in front of its first record; they are kept, and the new offsets count them.\n",
        request.archive.c_str(), static_cast<unsigned long long>(unadjusted));
  }
  int status = request.action == ZipAction::Delete ? RunDelete(request, archive, archiveHost)
                                                   : RunAdd(request, archive, archiveHost);
  std::fflush(stdout);
  return status;
}
