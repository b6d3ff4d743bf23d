/*
 * Builds archiver command lines from the tagged files or members, runs them one after another and
 * reports how the batch went. Each runner notes the start time, skips or refuses what cannot go on
 * a line, passes the rest through RunBatchCall and closes with EndOfBatch or EndOfMemberBatch. The
 * tallies, the clock readings and the owed key wait are shared by all runners, so batches cannot
 * overlap, and StartBatch must clear that state before the first call. A failed call does not stop
 * a batch; it is counted and told at the end.
 */
#include "archivers/batch_runners.h"

#include <cstring>

#include "core/settings.h"
#include "archive/member_table.h"
#include "archivers/archiver_profiles.h"
#include "archivers/member_names.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "core/program_state.h"
#include "platform/run_program.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "platform/strings.h"

// Clock readings in milliseconds at the start and end of a batch, and the time its prompts spent
// waiting for keys, which FormatElapsed takes off.
std::uint32_t BatchStartMs = 0;
std::uint32_t BatchEndMs = 0;
std::uint32_t BatchWaitMs = 0;

namespace {

constexpr std::uint32_t MsPerDay = 24u * 60u * 60u * 1000u;
constexpr std::uint8_t Bell = 7;

// Entries count from 1 while the flags count from 0. A missing flag table or an entry outside the
// limit reads as untagged, so the loops need no checks of their own.
bool FileTagged(std::uint16_t i) { return TagFlags && i >= 1 && i <= Settings.FileLimitInUse && TagFlags[i - 1]; }
bool MemberTagged(std::uint16_t i) {
  return MemberTable.Tags && i >= 1 && i <= MemberTable.Limit && MemberTable.Tags[i - 1];
}

// Has no range check: i must be an entry of the left window, from 1.
std::string LeftFileName(std::uint16_t i) { return EntryFileName(LeftPanel.Files[i - 1]); }

// Entry i by the name its file has at this step of a batch (earlier calls may have moved files
// away, and an alias passes on when a neighbour goes); a file that did not resolve when the
// batch began keeps the window's name, and the archiver says what it finds.
std::string BatchFileName(const std::vector<std::string>& files, std::uint16_t i, bool& gone) {
  gone = false;
  if (i < 1 || i > files.size() || files[i - 1].empty()) return LeftFileName(i);
  std::string name = LeftNameNow(files, i);
  gone = name.empty();
  return name;
}

std::string EntryExtension(const FileEntry& entry) {
  // The extension may fill its field without a closing null, so the length is bounded by the
  // field's size.
  return std::string(entry.Ext, strnlen(entry.Ext, sizeof entry.Ext));
}

void NewLine() { WriteConsoleLine(""); }

// The clock starts again at midnight: from 86399000 to 1000 is 1000 + 86400000 - 86399000 = 2000
// ms. This holds only for spans shorter than a day.
std::uint32_t Between(std::uint32_t from, std::uint32_t to) { return to >= from ? to - from : to + MsPerDay - from; }

// What the batch so far owes the user: a key wait, and the tally of its archiver calls; in a
// member batch also the tally of its tagged members.
bool WaitOwed = false;
CallTally Tally;
MemberTally Members;
bool MemberRun = false;

// The archiver programs end with 1 when they did the rest of the work around what failed, and
// with 2 when they did nothing (a bad command line, no archive).
constexpr int ExitInPart = 1;
constexpr int ExitNothingDone = 2;

enum class CallResult : std::uint8_t { Ok, InPart, NothingDone, Failed };

// InPart and NothingDone are parts of Failed, not additions to it; a failure of unknown extent
// raises Failed alone. Any failure makes the batch wait for a key, so its messages can be read.
void CountCall(CallResult result) {
  ++Tally.Calls;
  if (result == CallResult::Ok) return;
  ++Tally.Failed;
  if (result == CallResult::InPart) ++Tally.InPart;
  if (result == CallResult::NothingDone) ++Tally.NothingDone;
  WaitOwed = true;
}

CallResult ResultOfExit(int exitCode) {
  switch (exitCode) {
    case 0: return CallResult::Ok;
    case ExitInPart: return CallResult::InPart;
    case ExitNothingDone: return CallResult::NothingDone;
    default: return CallResult::Failed;
  }
}

bool TaggedAfter(std::uint16_t i, std::uint16_t n) {
  for (std::uint16_t j = i + 1; j <= n; ++j)
    if (FileTagged(j)) return true;
  return false;
}

}  // namespace

// Names the longest known folder that occurs in a refused line, to show the user what takes up the
// room. Callers add folders of their own through more; of equally long ones the first is named.
void TellLongFolder(const std::string& line, const std::vector<std::string>& more) {
  std::vector<std::string> folders = {RightDirectory(), LeftDirectory(), DirectoryPart(ResponseFile.View())};
  folders.insert(folders.end(), more.begin(), more.end());
  std::string longest;
  for (const std::string& folder : folders)
    if (folder.size() > longest.size() && line.find(folder) != std::string::npos) longest = folder;
  // A root takes no room worth naming.
  if (longest.size() <= 3) return;
  WriteConsoleLine("The folder " + longest + " takes " + NumToText(static_cast<std::int32_t>(longest.size())) +
                   " of them.");
}

namespace {

// A line of exactly limit characters fits. A refusal is only told here; CommandFits and MemberFits
// differ in which tally they charge it to.
bool FitsOrTold(const std::string& line, std::size_t limit) {
  if (line.size() <= limit) return true;
  WriteConsoleText("ERROR: command line longer than " + NumToText(static_cast<std::int32_t>(limit)) +
                   " characters - not run!");
  WriteConsoleChar(Bell);
  NewLine();
  TellLongFolder(line);
  return false;
}

// A tagged file gone since the batch began (an earlier call of it moved the file away) is
// not looked for under a name that may belong to another file by now.
bool GoneAndTold(bool gone, std::uint16_t i) {
  if (!gone) return false;
  WriteConsoleLine(LeftFileName(i) + " is no longer there - not run!");
  CountCall(CallResult::NothingDone);
  return true;
}

}  // namespace

// A refused line counts as a call that did nothing although no program was started, so the final
// summary includes it.
bool CommandFits(const std::string& line, std::size_t limit) {
  if (FitsOrTold(line, limit)) return true;
  CountCall(CallResult::NothingDone);
  return false;
}

// Charges the refusal to the member tally, since one member is lost and not a whole call.
bool MemberFits(const std::string& line, std::size_t limit) {
  if (FitsOrTold(line, limit)) return true;
  CountMemberLeftOut();
  return false;
}

bool RunBatchCall(const std::string& line) {
  int exitCode = 0;
  return RunBatchCall(line, exitCode);
}

// Adds exactly one call to the tally, whether the line is refused, cannot be started or runs.
// exitCode is the archiver's own code only when the program ran and -1 otherwise; the result is
// true only for exit code 0.
bool RunBatchCall(const std::string& line, int& exitCode) {
  exitCode = -1;
  if (!CommandFits(line, CommandLineLimit)) return false;
  std::int16_t status = RunProgram(line, exitCode);
  if (status != 0) {
    WriteConsoleLine("");
    WriteConsoleLine("Cannot start the command processor (error " + NumToText(status) + ").");
  }
  // The archiver's own output tells what went wrong; the batch goes on either way.
  CountCall(status != 0 ? CallResult::NothingDone : ResultOfExit(exitCode));
  if (status != 0) exitCode = -1;
  return status == 0 && exitCode == 0;
}

namespace {
// Text waiting for the next StartBatch, which prints it and empties it. A BatchNote must therefore
// exist before the batch starts; its destructor drops the text if no batch took it.
std::string PendingNote;
}  // namespace

BatchNote::BatchNote(std::string text) { PendingNote = std::move(text); }
BatchNote::~BatchNote() { PendingNote.clear(); }

void OweKeyWait() { WaitOwed = true; }

void CountMemberLeftOut() {
  ++Members.LeftOut;
  WaitOwed = true;
}

// For prompts between calls: the wait is added to BatchWaitMs so that the time shown leaves out
// the user's pauses. The key at the end of a batch needs no such care, as BatchEndMs is already
// taken.
std::uint16_t ReadBatchKey() {
  const std::uint32_t from = ClockMs();
  std::uint16_t key = ReadKeyCode();
  BatchWaitMs += Between(from, ClockMs());
  return key;
}

// Empty when nothing failed. With 5 calls, 2 failed and 1 of those in part, it says "2 of 5
// archiver calls failed, 1 of them in part."
std::string FailureSummary(const CallTally& tally) {
  if (tally.Failed == 0) return "";
  const std::string inPart = NumToText(tally.InPart) + " of them in part.";
  if (tally.Calls == 1) {
    if (tally.InPart) return "The archiver call failed in part: some of the work was done.";
    if (tally.NothingDone) return "The archiver call failed: nothing was done.";
    return "The archiver call failed.";
  }
  std::string text = tally.Failed < tally.Calls
                         ? NumToText(tally.Failed) + " of " + NumToText(tally.Calls) + " archiver calls failed"
                         : "All " + NumToText(tally.Failed) + " archiver calls failed";
  // NothingDone never exceeds Failed, nor Failed Calls, so equality here means that every call did
  // nothing.
  if (tally.NothingDone == tally.Calls) return text + ": nothing was done.";
  return tally.InPart > 0 ? text + ", " + inPart : text + ".";
}

std::string MemberSummary(const MemberTally& members) {
  // Held to the number asked, so that the unsigned difference below cannot go under zero. With 5
  // asked and 2 left out the text is "3 of 5 tagged members passed on to the archiver, 2 left
  // out."
  const std::uint16_t leftOut = members.LeftOut < members.Asked ? members.LeftOut : members.Asked;
  const std::string asked = NumToText(members.Asked);
  if (leftOut == 0)
    return asked + (members.Asked == 1 ? " tagged member" : " tagged members") + " passed on to the archiver.";
  if (leftOut == members.Asked)
    return members.Asked == 1 ? "The tagged member was left out: nothing was done."
                              : "All " + asked + " tagged members were left out: nothing was done.";
  return NumToText(members.Asked - leftOut) + " of " + asked + " tagged members passed on to the archiver, " +
         NumToText(leftOut) + " left out.";
}

// With PauseAfterOps on, every batch ends in the full summary and a key. Otherwise the user is
// stopped only when something is owed, and a clean batch returns at once.
void EndOfBatch(std::uint16_t count) {
  if (Settings.PauseAfterOps) {
    ShowRunSummary(count);
  } else if (WaitOwed) {
    // A wait owed for a note alone reaches the key prompt without any tally lines.
    if (MemberRun && (Members.LeftOut > 0 || Tally.Failed > 0)) WriteConsoleLine(MemberSummary(Members));
    if (Tally.Failed > 0) WriteConsoleLine(FailureSummary(Tally));
    WriteConsoleText("Press any key to return to Kestrelon....");
    ReadKeyCode();
    NewLine();
  }
  WaitOwed = false;
}

// MemberRun is on only while the end is reported, so the summaries count members here and archives
// or calls elsewhere.
void EndOfMemberBatch(std::uint16_t asked) {
  Members.Asked = asked;
  MemberRun = true;
  EndOfBatch(asked);
  MemberRun = false;
}

// The old state is cleared before the note is looked at, because printing a note sets WaitOwed
// again for this batch.
void StartBatch() {
  WaitOwed = false;
  Tally = {};
  Members = {};
  BatchWaitMs = 0;
  if (!PendingNote.empty()) {
    WriteConsoleLine(PendingNote);
    NewLine();
    WaitOwed = true;
    PendingNote.clear();  // once, before the first call
  }
}

// Minutes, seconds and hundredths. From 1000 to 76450 with 5000 waited leaves 70450 ms: 1 minute,
// 10 seconds and 45 hundredths, padded to " 1:10:45" and shown as "01:10:45". A wait longer than
// the span gives zero.
std::string FormatElapsed() {
  std::uint32_t elapsed = Between(BatchStartMs, BatchEndMs);
  elapsed = elapsed > BatchWaitMs ? elapsed - BatchWaitMs : 0;
  std::string text = PadStart(NumToText(static_cast<std::int32_t>(elapsed / 60000)), 2) + ":" +
                     PadStart(NumToText(static_cast<std::int32_t>((elapsed / 1000) % 60)), 2) + ":" +
                     PadStart(NumToText(static_cast<std::int32_t>((elapsed / 10) % 100)), 2);
  for (std::size_t i = 0; i < text.size() && i < 8; ++i)
    if (text[i] == ' ') text[i] = '0';
  return CutText(text, 12);
}

void ShowRunSummary(std::uint16_t count) {
  NewLine();
  // Tagged members are counted one by one: a count of archives would hide the ones left out.
  if (MemberRun) WriteConsoleLine(MemberSummary(Members));
  // The failure text takes the place of the "Updated" line, so a batch with failures does not
  // claim its full count.
  if (Tally.Failed > 0)
    WriteConsoleLine(FailureSummary(Tally));
  else if (count > 0 && !MemberRun)
    WriteConsoleLine("Updated " + NumToText(count) + " archive files.");
  WriteConsoleLine("Time used was " + FormatElapsed());
  WriteConsoleText("Press any key to return to Kestrelon....");
  Chime();
  ReadKeyCode();
  NewLine();
}

std::string LeftDirectory() { return DirectoryPart(Settings.LeftPathSpec.View()); }
std::string RightDirectory() { return DirectoryPart(Settings.RightPathSpec.View()); }

// Counts the tags alone, whatever became of the files: those gone or refused are included.
std::uint16_t TaggedFilesAmong(std::uint16_t n) {
  std::uint16_t count = 0;
  for (std::uint16_t i = 1; i <= n; ++i)
    if (FileTagged(i)) ++count;
  return count;
}

std::uint16_t TaggedMembersAmong(std::uint16_t count) {
  std::uint16_t tagged = 0;
  for (std::uint16_t i = 1; i <= count; ++i)
    if (MemberTagged(i)) ++tagged;
  return tagged;
}

// Makes one archive per tagged file, in the right directory and under the file's base name. With
// the command "X a", REPORT.TXT in C:\IN and D:\OUT on the right, the line is "X a D:\OUT\REPORT
// C:\IN\REPORT.TXT". A leading "*" on the command is a mark for this runner: it is stripped and
// becomes " /D" at the end.
void RunSingleArchives(std::string_view command, std::uint16_t n) {
  BatchScreen screen;
  bool deleteAfter = !command.empty() && command.front() == '*';
  if (deleteAfter) command.remove_prefix(1);
  const std::string right = WithBackslash(RightDirectory());
  const std::string left = WithBackslash(LeftDirectory());
  // Resolved before the first call, while every tagged file is still in place; BatchFileName
  // relies on this list later.
  const std::vector<std::string> files = TaggedHostFiles(n);
  BatchStartMs = ClockMs();
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    // The archive takes the name the window showed; the file goes by the name it has now.
    std::string shown = LeftFileName(i);
    // Cut at the first dot, so A.B.TXT gives "A"; a name without a dot is kept whole.
    std::string base = shown.substr(0, shown.find('.'));
    bool gone = false;
    std::string name = BatchFileName(files, i, gone);
    if (GoneAndTold(gone, i)) continue;
    std::string line = std::string(command) + " " + right + base + " " + left + name;
    if (deleteAfter) line += " /D";
    if (CommandFits(line, SingleCommandLimit)) RunBatchCall(line);
    NewLine();
  }
  ArchiveRun.AddRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(TaggedFilesAmong(n));
}

// Runs every tagged left file against every right entry with the system's extension: 2 files and 3
// such archives make 6 calls. n and m are the entry counts of the left and right windows.
void RunUpdate(std::uint16_t n, std::uint16_t m) {
  const ArchiverProfile* profile = ActiveProfile();
  if (!profile || !profile->UpdatePrefix) return;  // no system, or one that only reads
  const BatchNote note(Settings.UsePassword ? profile->NoPasswordNote : "");
  BatchScreen screen;
  BatchStartMs = ClockMs();
  const std::string right = WithBackslash(RightDirectory());
  const std::string left = WithBackslash(LeftDirectory());
  std::uint16_t calls = 0;
  const std::vector<std::string> files = TaggedHostFiles(n);
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    for (std::uint16_t j = 1; j <= m; ++j) {
      const FileEntry& archive = RightPanel.Files[j - 1];
      if (EntryExtension(archive) != profile->Extension) continue;
      const std::string archivePath = right + EntryFileName(archive);
      bool gone = false;
      // Looked up again for each archive, since the call for the one before may have changed what
      // the file is called or removed it.
      const std::string filePath = left + BatchFileName(files, i, gone);
      ++calls;
      if (GoneAndTold(gone, i)) continue;
      // Stops at the first path that is too long, so a pair is charged only once. The joined line
      // is measured again in RunBatchCall.
      if (!CommandFits(archivePath, SingleCommandLimit) || !CommandFits(filePath, SingleCommandLimit)) continue;
      RunBatchCall(std::string(profile->UpdatePrefix) + archivePath + " " + filePath);
    }
  }
  ArchiveRun.AddRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(calls);
}

// The name follows the command directly, so the command must bring its own blank. "X e " with
// A.ARC and the target C:\OUT gives "X e A.ARC C:\OUT", or "X e A.ARC C:\OUT\*.*" when the
// system's TargetFiles is "*.*". A null system gets the plain target and no switch.
void RunPerArchive(std::string_view commandText, std::uint16_t n, const ArchiverProfile* system) {
  const std::string command(commandText);
  BatchScreen screen;
  const std::string target = RightDirectory();
  BatchStartMs = ClockMs();
  std::uint16_t handled = 0;
  const std::vector<std::string> files = TaggedHostFiles(n);
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    bool gone = false;
    std::string name = BatchFileName(files, i, gone);
    if (GoneAndTold(gone, i)) continue;
    std::string line = command + name + " ";
    if (system && *system->TargetFiles)
      line += WithBackslash(target) + system->TargetFiles;
    else
      line += target;
    if (system && system->SwitchAtEnd) line += ArceSwitch.Str();
    if (CommandFits(line, PerArchiveLimit)) RunBatchCall(line);
    ++handled;
    if (!TaggedAfter(i, n)) break;
    NewLine();
    NewLine();
    if (Settings.PauseAfterOps) {
      WriteConsoleText(name + " processed.  Any key processes next file, ESC quits");
      // The low byte holds the character. After ESC the remaining archives are skipped, and
      // handled covers only those reached.
      if ((ReadBatchKey() & 0xFF) == EscKey) break;
    }
    ClearDosScreen();
  }
  ArchiveRun.ExtractRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(handled);
}

// Packs member names onto as few lines as the limits allow, in window order. A line is run when
// the next name no longer fits, and the last one after the loop.
void RunMemberBatches(std::string_view commandText, std::uint16_t count, const ArchiverProfile* system) {
  const std::string command(commandText);
  BatchScreen screen(false);
  const std::string target = RightDirectory();
  const bool arca = system && system->SwitchAtEnd;
  const bool withTarget = system && system->MembersIntoTarget;
  // ARCE takes its target and switch after the names: they belong to every line.
  const std::string suffix = arca ? " " + target + ArceSwitch.Str() : "";
  std::string line = command;
  bool lineHasMembers = false;
  BatchStartMs = ClockMs();
  auto runLine = [&] {
    if (!lineHasMembers) return;  // without a member name the archiver would work on every member
    RunBatchCall(line + suffix);
    NewLine();
    line = command;
    lineHasMembers = false;
  };
  for (std::uint16_t i = 1; i <= count; ++i) {
    if (!MemberTagged(i)) continue;
    std::string name = MemberName(i);
    // A shortened name could match another member or none, and one that cannot be quoted would
    // break up the line, so both are reported and passed over.
    if (!MemberNameWhole(i) || !MemberNameFitsQuoted(name)) {
      ReportSkippedMember(name);
      continue;
    }
    if (withTarget) {
      name = WithBackslash(target) + name;
      // Checks the path by itself; the line gathered so far stays as it is and goes on with the
      // next member.
      if (!MemberFits(name, SingleCommandLimit)) continue;
    }
    const std::string member = QuotedIfBlank(name);
    // The 1 is the blank before the name. A line of 60, a member of 12 and a suffix of 10 need 83
    // characters within CommandLineLimit, while the batch limit looks at 60 + 12 = 72.
    const bool fitsWhole = line.size() + 1 + member.size() + suffix.size() <= CommandLineLimit;
    if (lineHasMembers && fitsWhole && line.size() + member.size() < MemberBatchLimit) {
      line += " " + member;
      continue;
    }
    // Does nothing for the first member, as no line has been gathered yet; otherwise it sends the
    // full line and starts afresh from the command.
    runLine();
    // A member that cannot go on a line of its own is not run: the cut would lose the target.
    if (!MemberFits(command + " " + member + suffix, CommandLineLimit)) continue;
    line += " " + member;
    lineHasMembers = true;
  }
  runLine();
  BatchEndMs = ClockMs();
  NewLine();
  ArchiveRun.ExtractRan = true;
  EndOfMemberBatch(TaggedMembersAmong(count));
  ArchiveRun.TaggedCount = 0;
}

// Like the member batches, but each name is followed by its blank, and files can vanish between
// calls when move is set, so names are checked as the lines are built.
void RunFileBatches(std::string_view commandText, std::uint16_t n, bool move) {
  const std::string command(commandText);
  BatchScreen screen(true, true);
  const std::string suffix = move ? " /D" : "";
  std::string line = command + " ";
  bool lineHasFiles = false;
  ArchiveRun.AddRan = true;
  const std::vector<std::string> files = TaggedHostFiles(n);
  BatchStartMs = ClockMs();
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    bool gone = false;
    std::string name = BatchFileName(files, i, gone);
    if (GoneAndTold(gone, i)) continue;
    const bool fitsWhole = line.size() + name.size() + 1 + suffix.size() <= CommandLineLimit;
    // The first name on a line is held only to CommandLineLimit, so one name past FileBatchLimit
    // still gets a line of its own.
    if (fitsWhole && (!lineHasFiles || name.size() + line.size() < FileBatchLimit)) {
      line += name + " ";
      lineHasFiles = true;
      continue;
    }
    if (lineHasFiles) {
      NewLine();
      RunBatchCall(line + suffix);
      // That call may have moved files away: the name is taken again.
      name = BatchFileName(files, i, gone);
    }
    // Emptied before the two checks below: either may go on to the next file, and names that have
    // already run must not be sent again.
    line = command + " ";
    lineHasFiles = false;
    if (GoneAndTold(gone, i)) continue;
    // A file that cannot go on a line of its own is not run.
    if (!CommandFits(line + name + " " + suffix, CommandLineLimit)) continue;
    line += name + " ";
    lineHasFiles = true;
  }
  // Without a file name the archiver would take every file of the folder.
  if (lineHasFiles) RunBatchCall(line + suffix);
  BatchEndMs = ClockMs();
  EndOfBatch(TaggedFilesAmong(n));
}

void RunOneCommand(std::string_view command) {
  BatchScreen screen;
  BatchStartMs = ClockMs();
  RunBatchCall(std::string(command));
  ArchiveRun.ExtractRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  // The count of 0 keeps the summary from claiming updated archives.
  EndOfBatch(0);
}
