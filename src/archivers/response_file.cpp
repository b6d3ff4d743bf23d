#include "archivers/response_file.h"

#include "core/settings.h"
#include "archive/member_table.h"
#include "archivers/batch_runners.h"
#include "archivers/member_names.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "core/program_state.h"
#include "platform/dos_errors.h"
#include "platform/host/dos.h"
#include "platform/host/held_files.h"
#include "platform/run_program.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

PString<79> ResponseFile;

namespace {

struct NameWriter {
  std::uint16_t Handle = 0;
  bool Failed = false;

  void Line(const std::string& name) {
    if (Failed) return;
    std::string line = name + "\r\n";
    std::size_t done = 0;
    if (DosWrite(Handle, line.data(), line.size(), done) != 0 || done != line.size()) Failed = true;
  }
};

}  // namespace

// A folder that cannot take the file (read-only) hands it to the user's temporary folder.
void FixResponseFilePath() {
  ResponseFile = WithBackslash(FolderForTemporaryFiles(LeftDirectory())) + ResponseFileName;
}

ResponseRun PlanResponseRun(std::string_view commandText, std::uint16_t count, bool members, bool deleting,
                            const std::string& listPath, ResponseMode mode) {
  ResponseRun run;
  const std::string command(commandText);
  run.Mode = mode;
  if (mode == ResponseMode::Alone) {
    run.Line = command;
    return run;
  }
  const std::string tail = " @" + listPath;
  if (run.Mode == ResponseMode::List) run.Line = command + tail;
  if (members && !deleting) run.Line += " " + RightDirectory();
  if (members && deleting) run.Line = command + CheckedArchive.Str() + tail;
  if (run.Mode == ResponseMode::PerFile) run.PerFilePrefix = command + WithBackslash(LeftDirectory());
  for (std::uint16_t i = 1; i <= count; ++i) {
    if (members) {
      if (!MemberTable.Tags || i > MemberTable.Limit || !MemberTable.Tags[i - 1]) continue;
      std::string member = MemberName(i);  // a ZIP name whole, not its 64-character slot
      const bool fits = MemberNameWhole(i) &&
                        (MemberTable.IsOther ? MemberNameFitsOtherList(member) : MemberNameFitsResponseFile(member));
      run.Names.push_back({std::move(member), !fits, false});
      continue;
    }
    if (!TagFlags || i > Settings.FileLimitInUse || !TagFlags[i - 1]) continue;
    run.Names.push_back({EntryFileName(LeftPanel.Files[i - 1]), false, run.Mode == ResponseMode::PerFile});
  }
  return run;
}

std::string ResponseListName(const std::string& listPath, std::size_t lineLength, const std::string& currentDir) {
  if (lineLength <= CommandLineLimit || currentDir.empty()) return listPath;
  const std::string folder = WithBackslash(currentDir);
  if (listPath.size() <= folder.size() || ToUpper(listPath.substr(0, folder.size())) != ToUpper(folder))
    return listPath;
  const std::string name = listPath.substr(folder.size());
  return name.find('\\') == std::string::npos ? name : listPath;
}

namespace {

// PKZIP "-i": the command alone, the archiver picks the changed files.
void RunAlone(const ResponseRun& run, bool members) {
  BatchScreen screen;
  BatchStartMs = ClockMs();
  RunBatchCall(run.Line);
  ArchiveRun.AddRan = true;
  ArchiveRun.ExtractRan = true;
  BatchEndMs = ClockMs();
  WriteConsoleLine("");
  EndOfBatch(0);
  if (members) ArchiveRun.TaggedCount = 0;
}

}  // namespace

void RunWithResponseFile(std::string_view commandText, std::uint16_t count, bool members, bool deleting,
                         ResponseMode mode) {
  if (ResponseFile.Empty()) FixResponseFilePath();
  const std::string path = ResponseFile.Str();
  ResponseRun run = PlanResponseRun(commandText, count, members, deleting, path, mode);
  if (run.Mode == ResponseMode::List) {
    const std::string listName = ResponseListName(path, run.Line.size(), DosCurDirOf(0));
    if (listName != path) run = PlanResponseRun(commandText, count, members, deleting, listName, mode);
  }
  if (run.Mode == ResponseMode::Alone) {
    RunAlone(run, members);
    return;
  }
  NameWriter writer;
  if (DosCreate(path, 0, writer.Handle) != 0) {
    TakeErrorCode();
    ReportError(ErrNoResponseFile);
    return;
  }
  // From here on every way out removes the list: the end of the run, an exit, a hang-up.
  std::string hostPath;
  if (DosToHostPath(path, hostPath) == 0) HoldTemporaryFile(hostPath);
  bool removed = false;
  auto removeList = [&] {
    if (removed) return;
    removed = true;
    DosDelete(path);
    TakeErrorCode();
    ReleaseTemporaryFile(hostPath);
  };

  BatchScreen screen;
  BatchStartMs = ClockMs();
  std::uint16_t names = 0;
  for (const ResponseName& name : run.Names) {
    if (name.Skipped) {
      ReportSkippedMember(name.Name);
      continue;
    }
    ++names;
    if (!name.RunsAlone) {
      writer.Line(name.Name);
      continue;
    }
    RunBatchCall(run.PerFilePrefix + name.Name);
    WriteConsoleLine("");
    if (Settings.PauseAfterOps) {
      WriteConsoleText("Press any key for the next file....");
      ReadBatchKey();
    }
  }
  DosClose(writer.Handle);
  TakeErrorCode();
  if (writer.Failed) {
    // A short list would make the archiver work on part of the names as if on all of them.
    screen.Restore();
    removeList();
    ReportError(ErrNoResponseFile);
    return;
  }
  ArchiveRun.AddRan = true;
  ArchiveRun.ExtractRan = true;
  // An empty member list would have the archiver work on every member.
  const bool nothingToName = members && names == 0;
  if (run.Mode == ResponseMode::List) {
    if (!nothingToName) RunBatchCall(run.Line);
    BatchEndMs = ClockMs();
    // The archiver is done with the list: it goes before the summary waits for a key.
    removeList();
    WriteConsoleLine("");
    if (members)
      EndOfMemberBatch(static_cast<std::uint16_t>(run.Names.size()));
    else
      EndOfBatch(names);
  } else if (!Settings.PauseAfterOps) {
    removeList();
    // Each file had its key wait with pauses on; without, a failure still waits once here.
    EndOfBatch(names);
  }
  if (members) ArchiveRun.TaggedCount = 0;
  screen.Restore();
  removeList();
}
