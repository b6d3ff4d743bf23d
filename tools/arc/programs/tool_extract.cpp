// Extracting, testing and printing members.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>

#include "arc_tool.h"
#include "archive_access.h"
#include "common/console_prompt.h"
#include "common/member_path.h"
#include "common/shown_text.h"
#include "common/wildcard.h"
#include "extract_queue.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/host/printer.h"
#include "platform/host/safe_write.h"

namespace arctool {

namespace {

std::string WithBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':') return folder;
  return folder + "\\";
}

// Index of the first pattern the member matches, -1 for none; every member with no patterns.
long MatchingPattern(const ExtractRequest& request, const std::string& name) {
  // With no patterns this 0 is no valid index into them; callers check for an empty list before
  // using it.
  if (request.Patterns.empty()) return 0;
  // The first match decides, so a member is taken once and goes to that pattern's folder even if
  // later patterns match too.
  for (size_t i = 0; i < request.Patterns.size(); ++i)
    if (MatchDosPattern(request.Patterns[i].Pattern, name)) return static_cast<long>(i);
  return -1;
}

// Printer text mode: a DOS text file ends at ^Z, and the printer wants CR LF line ends.
struct PrinterTextState {
  // Both flags outlast a single block of data: a CR ending one block and an LF starting the next
  // still count as one line end, and after ^Z later blocks add nothing.
  bool Ended = false;
  bool AfterCr = false;
};

bool PrintText(PrinterTextState& state, const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && !state.Ended; ++i) {
    uint8_t c = data[i];
    if (c == 0x1A) {
      state.Ended = true;
      break;
    }
    // "A", LF becomes "A", CR, LF, while a line that already ends in CR LF passes unchanged.
    if (c == '\n' && !state.AfterCr) out += '\r';
    out += static_cast<char>(c);
    state.AfterCr = c == '\r';
  }
  // A block that yields no text, as after ^Z, counts as success without calling the printer.
  return out.empty() || PrinterWrite(out.data(), out.size());
}

std::string FailureText(arc::ArcError error, bool withPassword) {
  std::string text = arc::ArcErrorText(error);
  if (error == arc::ArcError::BadCrc || error == arc::ArcError::CorruptData || error == arc::ArcError::SizeMismatch)
    text += withPassword ? " (wrong password?)" : " (damaged, or garbled with a password)";
  return text;
}

// Whether an existing file (st) may be replaced, by the request's policy.
bool MayReplace(const ExtractRequest& request, const arc::MemberHeader& header, const struct stat& st,
                const std::string& dosPath) {
  if (S_ISDIR(st.st_mode)) {
    Complain(dosPath + " is a directory: not extracted");
    return false;
  }
  switch (request.Policy) {
    case Overwrite::Always: return true;
    case Overwrite::Never: std::cout << ShownText(dosPath) << " exists: skipped\n"; return false;
    case Overwrite::IfNewer: {
      uint32_t member = static_cast<uint32_t>(header.Date) << 16 | header.Time;
      if (member > DosTimeFromHost(st.st_mtime)) return true;
      std::cout << ShownText(dosPath) << " is not older than the member: skipped\n";
      return false;
    }
    case Overwrite::Ask: return AskYesNo(ShownText(dosPath) + " exists. Overwrite (Y/N)? ");
  }
  return false;
}

// What a run has come to so far, shared by every sink.
struct ExtractTally {
  ExtractTally(const std::vector<arc::ArcMember>& members, bool withPassword)
      : Members(members), WithPassword(withPassword), Extracted(members.size(), false) {}
  const std::vector<arc::ArcMember>& Members;
  bool WithPassword;
  int Status = ExitOk;
  size_t Failed = 0;
  std::vector<bool> Extracted;  // by member
  size_t ExtractedCount = 0;

  void Settle(size_t i, arc::ArcError error) {
    if (error != arc::ArcError::None) {
      Complain(Members[i].Name() + ": " + FailureText(error, WithPassword));
      Fail();
    } else {
      Extracted[i] = true;
      ++ExtractedCount;
    }
  }
  void Fail() {
    Status = ExitSomeFailed;
    ++Failed;
  }
};

// Where the members of one output mode go. Take settles the member now or later (Close).
class MemberSink {
 public:
  // Keeps references only: the archive, the request and the tally must all outlive the sink.
  MemberSink(const arc::ArcArchive& archive, const ExtractRequest& request, ExtractTally& tally)
      : archive_(archive), request_(request), tally_(tally) {}
  virtual ~MemberSink() = default;
  // Before the first member; false when nothing can be done.
  virtual bool Ready() { return true; }
  // Member i, which matched pattern `which` (0 when there are no patterns).
  virtual void Take(size_t i, size_t which) = 0;
  // After the last member, before the closing messages.
  virtual void Close() {}
  // The last words of the run.
  virtual void Summary() {}
  // Standard output carries member data: no chatter there.
  virtual bool CarriesData() const { return false; }

 protected:
  const arc::ArcArchive& archive_;
  const ExtractRequest& request_;
  ExtractTally& tally_;
};

class TestSink : public MemberSink {
 public:
  using MemberSink::MemberSink;
  void Take(size_t i, size_t) override {
    bool quiet = request_.Quiet;
    if (!quiet) std::cout << "Testing " << ShownText(archive_.Directory.Members[i].Name()) << " ... " << std::flush;
    arc::ArcError error = arc::TestMember(archive_, i, request_.Password);
    ++tested_;
    if (!quiet) std::cout << (error == arc::ArcError::None ? "OK\n" : "failed\n");
    tally_.Settle(i, error);
  }
  void Summary() override {
    if (request_.Quiet) return;
    size_t failed = tally_.Failed;
    std::cout << tested_ << (tested_ == 1 ? " member" : " members") << " tested, " << failed
              << (failed == 1 ? " error" : " errors") << ".\n";
  }

 private:
  size_t tested_ = 0;
};

class StdoutSink : public MemberSink {
 public:
  using MemberSink::MemberSink;
  void Take(size_t i, size_t) override {
    // The member is written straight to the descriptor, past the stream's buffer; text still
    // waiting there would otherwise come out after it.
    std::cout << std::flush;
    tally_.Settle(i, arc::ExtractMemberToFd(archive_, i, STDOUT_FILENO, request_.Password));
  }
  bool CarriesData() const override { return true; }
};

// Text mode stops each member at ^Z and gives the printer CR LF; binary sends the bytes.
class PrinterSink : public MemberSink {
 public:
  PrinterSink(const arc::ArcArchive& archive, const ExtractRequest& request, ExtractTally& tally, bool text)
      : MemberSink(archive, request, tally), text_(text) {}
  bool Ready() override {
    if (PrinterStatus() == PrinterReady) return true;
    Complain("printer LPT1 is not ready (" + PrinterDestination() + ")");
    return false;
  }
  void Take(size_t i, size_t) override {
    arc::ArcError error;
    if (text_) {
      PrinterTextState state;
      error = arc::ExtractMember(
          archive_, i, [&state](const uint8_t* d, size_t n) { return PrintText(state, d, n); }, request_.Password);
    } else {
      error = arc::ExtractMember(
          archive_, i, [](const uint8_t* d, size_t n) { return PrinterWrite(d, n); }, request_.Password);
    }
    tally_.Settle(i, error);
  }
  void Close() override { PrinterWrite("\f", 1); }

 private:
  bool text_;
};

// Files decode side by side and are put in place in archive order; anything that speaks
// first lets the members before it finish, so every message keeps its place.
class FileSink : public MemberSink {
 public:
  FileSink(const arc::ArcArchive& archive, const ExtractRequest& request, ExtractTally& tally)
      : MemberSink(archive, request, tally), queue_(archive, request.Password, [this](size_t i, arc::ArcError error) {
          if (!request_.Quiet)
            std::cout << "Extracting " << ShownText(placing_.front()) << " ... "
                      << (error == arc::ArcError::None ? "OK\n" : "failed\n");
          placing_.pop_front();
          tally_.Settle(i, error);
        }) {}
  void Take(size_t i, size_t which) override {
    const arc::ArcMember& member = archive_.Directory.Members[i];
    MemberNameCheck check = CheckMemberName(member.Name(), false);
    if (check != MemberNameCheck::Ok || queue_.HoldsName(member.Name())) queue_.Drain();
    if (check != MemberNameCheck::Ok) {
      Complain("refused member \"" + member.Name() + "\": " + MemberNameProblemText(check));
      tally_.Fail();
      return;
    }
    std::string folder = request_.Patterns.empty() || request_.Patterns[which].FolderDos.empty()
                             ? request_.TargetDos
                             : request_.Patterns[which].FolderDos;
    std::string dosPath = WithBackslash(folder) + member.Name();
    std::string hostPath;
    DosEntrySeen seen;
    seen.ListingAnswers = true;  // the safe write links the new file: one that came since is found then
    bool inFolder = false;
    if (!HostPathOf(WithBackslash(folder), member.Name(), hostPath, seen, inFolder)) {
      queue_.Drain();
      Complain("cannot write " + dosPath);
      tally_.Fail();
      return;
    }
    // The lookup's own look at the name answers, unless it met a link (followed here).
    struct stat st = seen.Entry;
    bool seenIt = !seen.HostName.empty() && hostPath == JoinHost(folderHost_, seen.HostName) &&
                  !(seen.There && S_ISLNK(st.st_mode));
    bool there = seenIt ? seen.There : stat(hostPath.c_str(), &st) == 0;
    SafeWriteTarget known = !there && (seenIt || errno == ENOENT) ? SafeWriteTarget::Absent : SafeWriteTarget::Look;
    if (there) queue_.Drain();  // MayReplace may speak or ask
    // "NUL" or a pipe of the member's name: nothing is written there, nothing renamed over it.
    if (const char* kind = there ? SpecialFileKind(hostPath) : nullptr) {
      Complain("cannot write " + dosPath + ": " + kind + " of that name is there");
      tally_.Fail();
      return;
    }
    if (there && !MayReplace(request_, member.Header, st, dosPath)) return;
    placing_.push_back(dosPath);
    // A file of the name that comes while the member decodes was never judged by the policy:
    // only "overwrite all" replaces it.
    queue_.Submit(i, hostPath, known, inFolder ? folder_.Fd : -1,
                  request_.Policy == Overwrite::Always);  // settled when it is put in place
  }
  void Close() override { queue_.Drain(); }

 private:
  // The host path of folderDos + name, as DosToHostPath finds it; the folder is looked up once
  // for all its members, so that each member costs a look at its own name only. inFolder: the
  // path is a name in the folder held open (folder_).
  bool HostPathOf(const std::string& folderDos, const std::string& name, std::string& hostPath, DosEntrySeen& seen,
                  bool& inFolder) {
    // Devices, patterns and a dot the lookup would drop take the whole path's way.
    bool plain = !name.empty() && name.back() != '.' && !IsDosDeviceName(name) && !HasDosWildcard(name) &&
                 name.find_first_of("\\/") == std::string::npos;
    // Whether the path is too long, or on no such drive: for a plain name in one folder that
    // depends on the name's length only, so the answer for the last length stands.
    if (!plain || folderDos != checkedFolder_ || name.size() != checkedLength_) {
      std::string full;
      checkedFits_ = DosFullPath(folderDos + name, full) == 0;
      checkedFolder_ = plain ? folderDos : std::string();
      checkedLength_ = plain ? name.size() : 0;
    }
    if (!checkedFits_) return false;
    if (plain && (!folderLooked_ || folderDos != folderDos_)) {
      folderLooked_ = true;
      folderDos_ = folderDos;
      folderFound_ = DosToHostPath(folderDos.empty() ? "." : folderDos, folderHost_, true) == 0;
      queue_.Drain();  // the members waiting may still name the folder held before
      folder_.Hold(folderFound_ ? open(folderHost_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    }
    if (!plain || !folderFound_) return DosToHostPath(folderDos + name, hostPath, false) == 0;
    inFolder = folder_.Fd >= 0;
    DosNamedEntry entry;
    hostPath = JoinHost(folderHost_, FindDosEntry(folderHost_, name, entry, nullptr, &seen) ? entry.HostName : name);
    return true;
  }

  // A descriptor of that folder: each member's file is made and named relative to it.
  struct FolderHandle {
    int Fd = -1;
    void Hold(int fd) {
      if (Fd >= 0) close(Fd);
      Fd = fd;
    }
    ~FolderHandle() { Hold(-1); }
  };

  std::string checkedFolder_;  // the last folder and name length checked, with the answer
  size_t checkedLength_ = 0;
  bool checkedFits_ = false;
  std::string folderDos_, folderHost_;  // the last target folder looked up
  bool folderLooked_ = false, folderFound_ = false;
  FolderHandle folder_;              // before the queue, which is drained first
  std::deque<std::string> placing_;  // of the members submitted and not yet placed, in order
  ExtractQueue queue_;               // last: its callback reads placing_
};

std::unique_ptr<MemberSink> SinkFor(const arc::ArcArchive& archive, const ExtractRequest& request,
                                    ExtractTally& tally) {
  switch (request.Mode) {
    case ExtractMode::ToFiles: return std::make_unique<FileSink>(archive, request, tally);
    case ExtractMode::ToStdout: return std::make_unique<StdoutSink>(archive, request, tally);
    case ExtractMode::Test: return std::make_unique<TestSink>(archive, request, tally);
    case ExtractMode::ToPrinterText: return std::make_unique<PrinterSink>(archive, request, tally, true);
    case ExtractMode::ToPrinterBinary: return std::make_unique<PrinterSink>(archive, request, tally, false);
  }
  return nullptr;
}

// Takes the extracted members out of the archive (move out).
bool RemoveExtracted(const arc::ArcArchive& archive, const ExtractTally& tally, const ArchiveName& name) {
  arc::ArcWritePlan plan = arc::PlanFromArchive(archive);
  std::vector<arc::ArcWriteEntry> kept;
  for (const arc::ArcWriteEntry& entry : plan.Entries)
    if (!(entry.FromOld && tally.Extracted[entry.OldIndex])) kept.push_back(entry);
  plan.Entries = std::move(kept);
  if (!CommitPlan(plan, &archive, name)) return false;
  size_t removed = tally.ExtractedCount;
  std::cout << removed << (removed == 1 ? " member" : " members") << " removed from " << ShownText(name.DosPath)
            << "\n";
  return true;
}

}  // namespace

int RunExtract(const ArchiveName& name, const ExtractRequest& request) {
  OpenedArchive opened;
  // A cut archive still gives its whole members; the cut one is refused below.
  if (!OpenForReading(name, opened, true)) return ExitFatal;
  const arc::ArcArchive& archive = opened.Archive;
  const auto& members = archive.Directory.Members;
  ExtractTally tally(members, !request.Password.empty());
  if (opened.Damaged) tally.Status = ExitSomeFailed;
  std::unique_ptr<MemberSink> sink = SinkFor(archive, request, tally);
  if (!sink->Ready()) return ExitFatal;
  std::vector<bool> patternUsed(request.Patterns.size(), false);
  for (size_t i = 0; i < members.size(); ++i) {
    long which = MatchingPattern(request, members[i].Name());
    if (which < 0) continue;
    if (!request.Patterns.empty()) patternUsed[static_cast<size_t>(which)] = true;
    sink->Take(i, static_cast<size_t>(which));
  }
  sink->Close();
  const std::string& cutName = archive.Directory.CutName;
  if (opened.Damaged) {
    long which = cutName.empty() ? -1 : MatchingPattern(request, cutName);
    if (which >= 0 && !request.Patterns.empty()) patternUsed[static_cast<size_t>(which)] = true;
    if (which >= 0) tally.Fail();
    Complain(name.DosPath + ": " + arc::ArcErrorText(arc::ArcError::Truncated) + "; the member at byte " +
             std::to_string(archive.Directory.CutAt) + (cutName.empty() ? "" : ", " + cutName + ",") + " is cut off" +
             (which >= 0 ? " and left out" : ""));
  }
  for (size_t p = 0; p < request.Patterns.size(); ++p) {
    if (patternUsed[p]) continue;
    Complain("no member matches " + request.Patterns[p].Pattern);
    tally.Status = ExitSomeFailed;
  }
  if (members.empty() && !opened.Damaged && !sink->CarriesData()) std::cout << "The archive holds no members.\n";
  sink->Summary();
  if (request.RemoveAfter && tally.ExtractedCount > 0 && opened.Damaged) {
    Complain("nothing is removed from a cut archive; " + name.DosPath + " is unchanged");
  } else if (request.RemoveAfter && tally.ExtractedCount > 0 && !RemoveExtracted(archive, tally, name)) {
    return ExitFatal;
  }
  return tally.Status;
}

}  // namespace arctool
