// Extracting, testing and printing members.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <set>

#include "arc_tool.h"
#include "archive_access.h"
#include "common/console_prompt.h"
#include "common/member_path.h"
#include "common/shown_text.h"
#include "common/wildcard.h"
#include "extract_queue.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_time.h"
#include "platform/host/printer.h"

namespace arctool {

namespace {

std::string WithBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':')
    return folder;
  return folder + "\\";
}

// Index of the first pattern the member matches, -1 for none; every member with no patterns.
long MatchingPattern(const ExtractRequest& request, const std::string& name) {
  if (request.Patterns.empty()) return 0;
  for (size_t i = 0; i < request.Patterns.size(); ++i)
    if (MatchDosPattern(request.Patterns[i].Pattern, name)) return static_cast<long>(i);
  return -1;
}

// Printer text mode: a DOS text file ends at ^Z, and the printer wants CR LF line ends.
struct PrinterTextState {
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
    if (c == '\n' && !state.AfterCr) out += '\r';
    out += static_cast<char>(c);
    state.AfterCr = c == '\r';
  }
  return out.empty() || PrinterWrite(out.data(), out.size());
}

std::string FailureText(arc::ArcError error, bool withPassword) {
  std::string text = arc::ArcErrorText(error);
  if (error == arc::ArcError::BadCrc || error == arc::ArcError::CorruptData ||
      error == arc::ArcError::SizeMismatch)
    text += withPassword ? " (wrong password?)" : " (damaged, or garbled with a password)";
  return text;
}

// Whether an existing file may be replaced, by the request's policy.
bool MayReplace(const ExtractRequest& request, const arc::MemberHeader& header,
                const std::string& hostPath, const std::string& dosPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    Complain(dosPath + " is a directory: not extracted");
    return false;
  }
  switch (request.Policy) {
    case Overwrite::Always: return true;
    case Overwrite::Never:
      std::cout << ShownText(dosPath) << " exists: skipped\n";
      return false;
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

}  // namespace

int RunExtract(const ArchiveName& name, const ExtractRequest& request) {
  OpenedArchive opened;
  if (!OpenForReading(name, opened)) return ExitFatal;
  const arc::ArcArchive& archive = opened.Archive;
  const auto& members = archive.Directory.Members;
  bool toPrinter = request.Mode == ExtractMode::ToPrinterText ||
                   request.Mode == ExtractMode::ToPrinterBinary;
  if (toPrinter && PrinterStatus() != PrinterReady) {
    Complain("printer LPT1 is not ready (" + PrinterDestination() + ")");
    return ExitFatal;
  }
  bool quietOutput = request.Mode == ExtractMode::ToStdout;
  int status = opened.Damaged ? ExitSomeFailed : ExitOk;
  std::vector<bool> patternUsed(request.Patterns.size(), false);
  std::set<size_t> extracted;
  size_t tested = 0, failed = 0;
  auto settle = [&](size_t i, arc::ArcError error) {
    if (error != arc::ArcError::None) {
      Complain(members[i].Name + ": " + FailureText(error, !request.Password.empty()));
      status = ExitSomeFailed;
      ++failed;
    } else {
      extracted.insert(i);
    }
  };
  // Files decode side by side and are put in place in archive order; anything that speaks
  // first lets the members before it finish, so every message keeps its place.
  std::vector<std::string> placing(members.size());
  ExtractQueue queue(archive, request.Password, [&](size_t i, arc::ArcError error) {
    if (!request.Quiet)
      std::cout << "Extracting " << ShownText(placing[i]) << " ... "
                << (error == arc::ArcError::None ? "OK\n" : "failed\n") << std::flush;
    settle(i, error);
  });
  for (size_t i = 0; i < members.size(); ++i) {
    const arc::ArcMember& member = members[i];
    long which = MatchingPattern(request, member.Name);
    if (which < 0) continue;
    if (!request.Patterns.empty()) patternUsed[static_cast<size_t>(which)] = true;
    arc::ArcError error = arc::ArcError::None;
    switch (request.Mode) {
      case ExtractMode::Test: {
        if (!request.Quiet) std::cout << "Testing " << ShownText(member.Name) << " ... " << std::flush;
        error = arc::TestMember(archive, i, request.Password);
        ++tested;
        if (error == arc::ArcError::None && !request.Quiet) std::cout << "OK\n";
        else if (!request.Quiet) std::cout << "failed\n";
        break;
      }
      case ExtractMode::ToStdout:
        std::cout << std::flush;
        error = arc::ExtractMemberToFd(archive, i, STDOUT_FILENO, request.Password);
        break;
      case ExtractMode::ToPrinterText: {
        PrinterTextState state;
        error = arc::ExtractMember(
            archive, i, [&state](const uint8_t* d, size_t n) { return PrintText(state, d, n); },
            request.Password);
        break;
      }
      case ExtractMode::ToPrinterBinary:
        error = arc::ExtractMember(
            archive, i, [](const uint8_t* d, size_t n) { return PrinterWrite(d, n); },
            request.Password);
        break;
      case ExtractMode::ToFiles: {
        MemberNameCheck check = CheckMemberName(member.Name, false);
        if (check != MemberNameCheck::Ok || queue.HoldsName(member.Name)) queue.Drain();
        if (check != MemberNameCheck::Ok) {
          Complain("refused member \"" + member.Name + "\": " + MemberNameProblemText(check));
          status = ExitSomeFailed;
          ++failed;
          continue;
        }
        std::string folder = request.Patterns.empty() || request.Patterns[static_cast<size_t>(which)].FolderDos.empty()
                                 ? request.TargetDos
                                 : request.Patterns[static_cast<size_t>(which)].FolderDos;
        std::string dosPath = WithBackslash(folder) + member.Name;
        std::string hostPath;
        if (DosToHostPath(dosPath, hostPath, false) != 0) {
          queue.Drain();
          Complain("cannot write " + dosPath);
          status = ExitSomeFailed;
          ++failed;
          continue;
        }
        struct stat st;
        if (stat(hostPath.c_str(), &st) == 0) queue.Drain();  // MayReplace may speak or ask
        if (!MayReplace(request, member.Header, hostPath, dosPath)) continue;
        placing[i] = dosPath;
        queue.Submit(i, hostPath);
        continue;  // settled when it is put in place
      }
    }
    settle(i, error);
  }
  queue.Drain();
  if (toPrinter) PrinterWrite("\f", 1);
  for (size_t p = 0; p < request.Patterns.size(); ++p) {
    if (patternUsed[p]) continue;
    Complain("no member matches " + request.Patterns[p].Pattern);
    status = ExitSomeFailed;
  }
  if (members.empty() && !quietOutput) std::cout << "The archive holds no members.\n";
  if (request.Mode == ExtractMode::Test && !request.Quiet) {
    std::cout << tested << (tested == 1 ? " member" : " members") << " tested, " << failed
              << (failed == 1 ? " error" : " errors") << ".\n";
  }
  if (request.RemoveAfter && !extracted.empty()) {
    arc::ArcWritePlan plan = arc::PlanFromArchive(archive);
    std::vector<arc::ArcWriteEntry> kept;
    for (const arc::ArcWriteEntry& entry : plan.Entries)
      if (!(entry.FromOld && extracted.count(entry.OldIndex))) kept.push_back(entry);
    plan.Entries = std::move(kept);
    if (!CommitPlan(plan, &archive, name)) return ExitFatal;
    std::cout << extracted.size() << (extracted.size() == 1 ? " member" : " members")
              << " removed from " << ShownText(name.DosPath) << "\n";
  }
  return status;
}

}  // namespace arctool
