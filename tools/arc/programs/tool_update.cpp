// Adding files to an archive (add, freshen, update, changed files, move) and deleting members.
// Every change is a new archive written beside the old one and renamed over it.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <unordered_map>

#include "arc_tool.h"
#include "archive_access.h"
#include "command_words.h"
#include "common/console_prompt.h"
#include "common/file_args.h"
#include "common/shown_text.h"
#include "common/wildcard.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_file.h"

namespace arctool {

namespace {

// PKPAK keeps 32-byte comment slots; PAK remarks are free text.
constexpr size_t CommentLength = 32;
// Passed to ReadConsoleLine, which cuts longer input to this length.
constexpr size_t RemarkLength = 255;

struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator<(const FileId& o) const { return Device != o.Device ? Device < o.Device : Inode < o.Inode; }
};

// stat follows symbolic links, so a link and its target get the same id. On failure id is left as
// it was.
bool IdOf(const std::string& hostPath, FileId& id) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

uint32_t MemberDateTime(const arc::MemberHeader& h) { return static_cast<uint32_t>(h.Date) << 16 | h.Time; }

bool HasWildcard(const std::string& spec) { return spec.find_first_of("*?") != std::string::npos; }

std::string HostNameOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Every name the patterns give is a member: a file reached under two names (a hard link) is
// stored under each, and a name that cannot be taken is named and counted as a failure. A
// name given twice is taken once; a pattern that sweeps over the archive passes it by.
std::vector<DosFileMatch> CollectFiles(const AddRequest& request, const ArchiveName& archive, bool& someMissing) {
  std::vector<std::string> specs = request.FileSpecs;
  if (specs.empty()) specs.push_back("*.*");
  FileId archiveId;
  bool haveArchive = archive.Exists && IdOf(archive.HostPath, archiveId);
  std::map<std::string, std::pair<FileId, std::string>> byMember;  // member name: file, DOS path
  std::vector<DosFileMatch> files;
  auto leaveOut = [&someMissing](const DosFileMatch& m, const std::string& why) {
    Complain(m.DosPath + " left out: " + why);
    someMissing = true;
  };
  for (const std::string& spec : specs) {
    std::vector<DosFileMatch> found;
    int error = ExpandFileSpec(spec, found);
    if (error != 0) {
      Complain(error == 2 ? "no file matches " + spec
                          : "cannot search " + spec + " (DOS error " + std::to_string(error) + ")");
      someMissing = true;
      continue;
    }
    for (DosFileMatch& m : found) {
      FileId id;
      if (!IdOf(m.HostPath, id)) {
        leaveOut(m, "it cannot be read");
        continue;
      }
      if (haveArchive && !(id < archiveId) && !(archiveId < id)) {
        if (!HasWildcard(spec)) leaveOut(m, "it is the archive itself");
        continue;
      }
      auto [at, fresh] = byMember.try_emplace(UpperText(m.Name), id, m.DosPath);
      if (!fresh) {
        bool sameFile = !(at->second.first < id) && !(id < at->second.first);
        if (sameFile) continue;
        // ARCA appends without looking; the others would replace the first with the second.
        if (!request.Append) {
          leaveOut(m, "the member " + m.Name + " already comes from " + at->second.second);
          continue;
        }
      }
      files.push_back(std::move(m));
    }
  }
  return files;
}

// Files added to a plan as arc::PlanAddFile adds them one by one (a member of the same name
// replaced in place, any other put in name order or, appending, at the end), with the names
// looked up in an index and the new entries merged in once at the end: adding thousands of
// files to an archive of thousands of members would otherwise search and shift the whole plan
// for every file.
class PlanAdder {
 public:
  PlanAdder(arc::ArcWritePlan& plan, bool sorted) : plan_(plan), sorted_(sorted) {
    if (!sorted_) return;
    for (size_t i = 0; i < plan_.Entries.size(); ++i)
      index_.try_emplace(UpperText(plan_.Entries[i].Name), Slot{false, i});
  }

  // The entry of that name so far, or null (always null when appending).
  const arc::ArcWriteEntry* Find(const std::string& name) const {
    if (!sorted_) return nullptr;
    auto found = index_.find(UpperText(name));
    return found == index_.end() ? nullptr : &At(found->second);
  }

  // The entry as placed (valid until the next Add), or null when its name is not a member name.
  arc::ArcWriteEntry* Add(arc::ArcWriteEntry entry) {
    // PlanAddFile on a plan of the one entry it concerns: the same name check and the same
    // replacement rules, without the search.
    arc::ArcWritePlan one;
    auto found = sorted_ ? index_.find(UpperText(entry.Name)) : index_.end();
    if (found != index_.end()) one.Entries.push_back(std::move(At(found->second)));
    long placed = arc::PlanAddFile(one, std::move(entry), sorted_);
    if (placed < 0) {
      if (found != index_.end()) At(found->second) = std::move(one.Entries[0]);
      return nullptr;
    }
    if (found != index_.end()) return &(At(found->second) = std::move(one.Entries[0]));
    added_.push_back(std::move(one.Entries[static_cast<size_t>(placed)]));
    if (sorted_) index_.try_emplace(UpperText(added_.back().Name), Slot{true, added_.size() - 1});
    return &added_.back();
  }

  // Puts the new entries into the plan: each goes before the first entry whose name sorts
  // after it, as adding them one by one would have put it, also in a plan not in name order.
  void Finish() {
    if (!sorted_) {
      for (arc::ArcWriteEntry& e : added_) plan_.Entries.push_back(std::move(e));
      added_.clear();
      return;
    }
    // The greatest name up to each old entry: the first old entry after a new name is the
    // first whose running greatest is after it.
    std::vector<std::string> greatest;
    greatest.reserve(plan_.Entries.size());
    for (const arc::ArcWriteEntry& e : plan_.Entries) {
      std::string name = UpperText(e.Name);
      greatest.push_back(greatest.empty() || greatest.back() < name ? std::move(name) : greatest.back());
    }
    std::vector<std::pair<size_t, size_t>> order;  // (old entry it goes before, new entry)
    order.reserve(added_.size());
    for (size_t i = 0; i < added_.size(); ++i)
      order.emplace_back(
          static_cast<size_t>(std::upper_bound(greatest.begin(), greatest.end(), added_[i].Name) - greatest.begin()),
          i);
    std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : added_[a.second].Name < added_[b.second].Name;
    });
    std::vector<arc::ArcWriteEntry> merged;
    merged.reserve(plan_.Entries.size() + added_.size());
    size_t next = 0;
    for (size_t i = 0; i <= plan_.Entries.size(); ++i) {
      for (; next < order.size() && order[next].first == i; ++next)
        merged.push_back(std::move(added_[order[next].second]));
      if (i < plan_.Entries.size()) merged.push_back(std::move(plan_.Entries[i]));
    }
    plan_.Entries = std::move(merged);
    added_.clear();
    index_.clear();
  }

 private:
  struct Slot {
    bool Added;  // in added_ rather than in the plan
    size_t Index;
  };
  arc::ArcWriteEntry& At(const Slot& slot) { return slot.Added ? added_[slot.Index] : plan_.Entries[slot.Index]; }
  const arc::ArcWriteEntry& At(const Slot& slot) const {
    return slot.Added ? added_[slot.Index] : plan_.Entries[slot.Index];
  }

  arc::ArcWritePlan& plan_;
  bool sorted_;
  std::unordered_map<std::string, Slot> index_;  // by upper-cased name
  std::vector<arc::ArcWriteEntry> added_;        // new entries in the order they came
};

bool Wanted(const AddRequest& request, const PlanAdder& adder, const arc::ArcArchive* old, const DosFileMatch& file) {
  const arc::ArcWriteEntry* e = adder.Find(file.Name);
  uint32_t memberTime = 0;
  if (e) {
    memberTime = e->FromOld && old ? MemberDateTime(old->Directory.Members[e->OldIndex].Header)
                                   : (static_cast<uint32_t>(e->Date) << 16 | e->Time);
  }
  switch (request.Kind) {
    case AddKind::Add: return true;
    case AddKind::Freshen: return e && file.DateTime > memberTime;
    case AddKind::Update: return !e || file.DateTime > memberTime;
    case AddKind::Changed: return (file.Attr & DosAttrArchive) != 0;
  }
  return false;
}

// ARC and PAK headers hold a 12-character DOS name: a host name that is not its own DOS name
// ("readme.txt", "Meeting Notes 2026.txt") goes in as its short form.
bool StoredShort(const std::string& hostPath, const std::string& member) { return HostNameOf(hostPath) != member; }

void SayShortForms(size_t count, arc::TrailerKind trailer) {
  if (count == 0) return;
  std::cout << count << (count == 1 ? " name was stored in its short form" : " names were stored in their short form")
            << " (" << (trailer == arc::TrailerKind::Pak ? "PAK" : "ARC") << " names hold 12 characters).\n";
}

const char* KindVerb(AddKind kind) {
  switch (kind) {
    case AddKind::Freshen: return "freshen";
    case AddKind::Update: return "update";
    default: return "add";
  }
}

}  // namespace

int RunAdd(const ArchiveName& name, const AddRequest& request) {
  OpenedArchive opened;
  const arc::ArcArchive* old = nullptr;
  arc::ArcWritePlan plan;
  if (name.Exists) {
    if (!OpenForReading(name, opened)) return ExitFatal;
    old = &opened.Archive;
    plan = arc::PlanFromArchive(opened.Archive);
    // A PAK archive whose record list is empty reads as having none; PAK keeps its end mark.
    if (plan.Trailer == arc::TrailerKind::None && request.Trailer == arc::TrailerKind::Pak)
      plan.Trailer = arc::TrailerKind::Pak;
  } else {
    plan.Trailer = request.Trailer;
  }
  plan.Methods = request.Methods;
  plan.Password = request.Password;

  bool someMissing = false;
  std::vector<DosFileMatch> files = CollectFiles(request, name, someMissing);
  std::vector<DosFileMatch> chosen;
  // ARCA appends without looking for a member of the same name.
  PlanAdder adder(plan, !request.Append);
  for (const DosFileMatch& file : files) {
    if (!Wanted(request, adder, old, file)) continue;
    arc::ArcWriteEntry entry;
    entry.HostPath = file.HostPath;
    entry.Name = file.Name;
    entry.Date = static_cast<uint16_t>(file.DateTime >> 16);
    entry.Time = static_cast<uint16_t>(file.DateTime & 0xFFFF);
    arc::ArcWriteEntry* added = adder.Add(std::move(entry));
    if (added == nullptr) {
      Complain("cannot store the name " + file.Name);
      someMissing = true;
      continue;
    }
    arc::ArcWriteEntry& placed = *added;
    std::string text;
    if (request.AskFileComments && ReadConsoleLine("Comment for " + ShownText(file.Name) + ": ", CommentLength, text) &&
        !text.empty())
      placed.Comment = text;
    if (request.AskRemarks && ReadConsoleLine("Remark for " + ShownText(file.Name) + ": ", RemarkLength, text) &&
        !text.empty())
      placed.Remark = text;
    chosen.push_back(file);
  }
  adder.Finish();
  if (chosen.empty()) {
    if (request.Kind == AddKind::Freshen || request.Kind == AddKind::Update)
      std::cout << "No file needed to " << KindVerb(request.Kind) << " " << ShownText(name.DosPath) << ".\n";
    else
      Complain("nothing to add; " + name.DosPath + (name.Exists ? " is unchanged" : " was not made"));
    return someMissing || (request.Kind != AddKind::Freshen && request.Kind != AddKind::Update) ? ExitSomeFailed
                                                                                                : ExitOk;
  }
  if (request.AskArchiveComment) {
    std::string text;
    if (ReadConsoleLine("Archive comment: ", CommentLength, text) && !text.empty()) plan.ArchiveComment = text;
  }
  bool hasComments = !plan.ArchiveComment.empty();
  bool hasRemarks = !plan.ArchiveRemark.empty();
  for (const arc::ArcWriteEntry& e : plan.Entries) {
    hasComments = hasComments || !e.Comment.empty();
    hasRemarks = hasRemarks || !e.Remark.empty();
  }
  if (plan.Trailer == arc::TrailerKind::None && hasComments) plan.Trailer = arc::TrailerKind::Pkpak;
  if (plan.Trailer == arc::TrailerKind::None && hasRemarks) plan.Trailer = arc::TrailerKind::Pak;

  std::cout << (name.Exists ? "Updating " : "Creating ") << ShownText(name.DosPath) << "\n";
  auto progress = [](const arc::ArcWriteNote& note) {
    if (!note.Entry || note.Entry->FromOld) return;
    const arc::MemberHeader& h = note.Header;
    long saved = h.OriginalSize ? 100 - static_cast<long>(uint64_t{h.CompressedSize} * 100 / h.OriginalSize) : 0;
    std::cout << "  " << ShownText(note.Entry->Name) << "  " << arc::MethodName(h.Method) << ", "
              << (saved < 0 ? 0 : saved) << "% saved";
    // The host name behind a short form, so that the user can tell which member is which.
    if (StoredShort(note.Entry->HostPath, note.Entry->Name))
      std::cout << "  (" << ShownHostName(HostNameOf(note.Entry->HostPath)) << ")";
    std::cout << "\n";
  };
  if (!CommitPlan(plan, old, name, progress)) return ExitFatal;
  int status = someMissing ? ExitSomeFailed : ExitOk;
  for (const DosFileMatch& file : chosen) {
    if (request.Move) {
      uint16_t error = DosDelete(file.DosPath);
      if (error != 0) {
        Complain("cannot delete " + file.DosPath + " (DOS error " + std::to_string(error) + ")");
        status = ExitSomeFailed;
      }
    } else if (request.Kind == AddKind::Changed) {
      HostSetDosAttr(file.HostPath, static_cast<uint8_t>(file.Attr & ~DosAttrArchive));
    }
  }
  std::cout << chosen.size() << (chosen.size() == 1 ? " file " : " files ") << (request.Move ? "moved" : "added")
            << ".\n";
  size_t shortForms = 0;
  for (const DosFileMatch& file : chosen) shortForms += StoredShort(file.HostPath, file.Name) ? 1 : 0;
  SayShortForms(shortForms, plan.Trailer);
  return status;
}

int RunDelete(const ArchiveName& name, const std::vector<std::string>& words) {
  std::vector<std::string> patterns = MemberNamesOf(words);
  if (patterns.empty()) {
    Complain("name the members to delete");
    return ExitFatal;
  }
  OpenedArchive opened;
  if (!OpenForReading(name, opened)) return ExitFatal;
  arc::ArcWritePlan plan = arc::PlanFromArchive(opened.Archive);
  std::vector<bool> used(patterns.size(), false);
  std::vector<arc::ArcWriteEntry> kept;
  size_t removed = 0;
  for (const arc::ArcWriteEntry& entry : plan.Entries) {
    bool match = false;
    for (size_t p = 0; p < patterns.size(); ++p)
      if (MatchDosPattern(patterns[p], entry.Name)) used[p] = match = true;
    if (!match) {
      kept.push_back(entry);
      continue;
    }
    std::cout << "Deleting " << ShownText(entry.Name) << "\n";
    ++removed;
  }
  int status = ExitOk;
  for (size_t p = 0; p < patterns.size(); ++p) {
    if (used[p]) continue;
    Complain("no member matches " + patterns[p]);
    status = ExitSomeFailed;
  }
  if (removed == 0) return status;
  plan.Entries = std::move(kept);
  if (!CommitPlan(plan, &opened.Archive, name)) return ExitFatal;
  std::cout << removed << (removed == 1 ? " member" : " members") << " deleted from " << ShownText(name.DosPath)
            << "\n";
  return status;
}

}  // namespace arctool
