#include "archivers/batch_runners.h"

#include <cstring>

#include "app/settings.h"
#include "app/startup.h"
#include "archive/member_table.h"
#include "archive/viewer.h"
#include "archivers/archiver_profiles.h"
#include "archivers/member_names.h"
#include "archivers/run_program.h"
#include "panels/file_list.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "platform/strings.h"

std::uint32_t BatchStartMs = 0;
std::uint32_t BatchEndMs = 0;

namespace {

constexpr std::uint32_t MsPerDay = 24u * 60u * 60u * 1000u;

std::uint8_t ScreenRight() { return static_cast<std::uint8_t>(ScreenCols); }
std::uint8_t ScreenBottom() { return static_cast<std::uint8_t>(ScreenRows); }

bool FileTagged(std::uint16_t i) { return TagFlags && i >= 1 && i <= Settings.FileLimitInUse && TagFlags[i - 1]; }
bool MemberTagged(std::uint16_t i) { return MemberTable.Tags && i >= 1 && i <= MemberTable.Limit && MemberTable.Tags[i - 1]; }

std::string LeftFileName(std::uint16_t i) { return EntryFileName(LeftPanel.Files[i - 1]); }

std::string EntryExtension(const FileEntry& entry) { return std::string(entry.Ext, strnlen(entry.Ext, sizeof entry.Ext)); }

void NewLine() { WriteConsoleLine(""); }

bool WaitOwed = false;


}  // namespace

void RunBatchCall(const std::string& line) {
  // The archiver's own output tells of its failures; the batch goes on either way.
  std::int16_t status = RunProgram(line);
  if (status == 0) return;
  WaitOwed = true;
  WriteConsoleLine("");
  WriteConsoleLine("Cannot start the command processor (error " + NumToText(status) + ").");
}

void OweKeyWait() { WaitOwed = true; }

void EndOfBatch(std::uint16_t count) {
  if (Settings.PauseAfterOps) {
    ShowRunSummary(count);
  } else if (WaitOwed) {
    WriteConsoleText("Press any key to return to Kestrelon....");
    ReadKeyCode();
    NewLine();
  }
  WaitOwed = false;
}

void PrepareDosScreen(DosScreenState& state, bool lineCursor) {
  WaitOwed = false;
  state.PreviousAttr = CurrentAttr;
  CurrentAttr = StartupAttr;
  SetWindow(1, 1, ScreenRight(), ScreenBottom());
  state.Saved = nullptr;
  if (!SaveRect(1, 1, ScreenRight(), ScreenBottom(), true, state.Saved)) state.Saved = nullptr;
  if (lineCursor) UseLineCursor();
  ClearWindow();
  // The batch owns the terminal as a DOS program owns the screen: the archivers' output and
  // the runners' own messages and prompts scroll there together.
  SuspendScreen();
}

void RestoreDosScreen(DosScreenState& state, bool restoreAttr) {
  ResumeScreen();
  if (state.Saved) RestoreRect(1, 1, ScreenRight(), ScreenBottom(), true, state.Saved);
  UseNoCursor();
  if (restoreAttr) CurrentAttr = state.PreviousAttr;
}

std::string FormatElapsed() {
  std::uint32_t elapsed = BatchEndMs >= BatchStartMs ? BatchEndMs - BatchStartMs : BatchEndMs + MsPerDay - BatchStartMs;
  std::string text = PadStart(NumToText(static_cast<std::int32_t>(elapsed / 60000)), 2) + ":" +
                     PadStart(NumToText(static_cast<std::int32_t>((elapsed / 1000) % 60)), 2) + ":" +
                     PadStart(NumToText(static_cast<std::int32_t>((elapsed / 10) % 100)), 2);
  for (std::size_t i = 0; i < text.size() && i < 8; ++i)
    if (text[i] == ' ') text[i] = '0';
  return CutText(text, 12);
}

void ShowRunSummary(std::uint16_t count) {
  NewLine();
  if (count > 0) WriteConsoleLine("Updated " + NumToText(count) + " archive files.");
  WriteConsoleLine("Time used was " + FormatElapsed());
  WriteConsoleText("Press any key to return to Kestrelon....");
  Chime();
  ReadKeyCode();
  NewLine();
}

std::string LeftDirectory() { return DirectoryPart(Settings.LeftPathSpec.View()); }
std::string RightDirectory() { return DirectoryPart(Settings.RightPathSpec.View()); }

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

void RunSingleArchives(std::string_view command, std::uint16_t n) {
  DosScreenState screen;
  PrepareDosScreen(screen);
  bool deleteAfter = !command.empty() && command.front() == '*';
  if (deleteAfter) command.remove_prefix(1);
  const std::string right = WithBackslash(RightDirectory());
  const std::string left = WithBackslash(LeftDirectory());
  BatchStartMs = ClockMs();
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    std::string name = LeftFileName(i);
    std::string base = name.substr(0, name.find('.'));
    std::string line = CutText(std::string(command) + " " + right + base + " " + left + name, SingleCommandLimit);
    if (deleteAfter) line = CutText(line + " /D", SingleCommandLimit);
    RunBatchCall(line);
    NewLine();
  }
  AddRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(TaggedFilesAmong(n));
  RestoreDosScreen(screen);
}

void RunUpdate(std::uint16_t n, std::uint16_t m) {
  const ArchiverProfile* profile = ActiveProfile();
  if (!profile) return;  // no system: no archive is of its kind
  DosScreenState screen;
  PrepareDosScreen(screen);
  BatchStartMs = ClockMs();
  const std::string right = WithBackslash(RightDirectory());
  const std::string left = WithBackslash(LeftDirectory());
  std::uint16_t calls = 0;
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    for (std::uint16_t j = 1; j <= m; ++j) {
      const FileEntry& archive = RightPanel.Files[j - 1];
      if (EntryExtension(archive) != profile->Extension) continue;
      RunBatchCall(std::string(profile->UpdatePrefix) + CutText(right + EntryFileName(archive), SingleCommandLimit) + " " +
          CutText(left + LeftFileName(i), SingleCommandLimit));
      ++calls;
    }
  }
  AddRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(calls);
  RestoreDosScreen(screen);
}

void RunPerArchive(std::string_view commandText, std::uint16_t n) {
  const std::string command = CutText(commandText, PerArchiveLimit);
  DosScreenState screen;
  PrepareDosScreen(screen);
  const std::string target = CutText(RightDirectory(), PerArchiveLimit);
  BatchStartMs = ClockMs();
  std::uint16_t handled = 0;
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    std::string name = LeftFileName(i);
    std::string line = command + name + " ";
    if (Settings.ArchiveSystem == KindArc)
      line += WithBackslash(target) + "*.*";
    else
      line += target;
    if (Settings.ArchiveSystem == KindArca) line += ArceSwitch.Str();
    RunBatchCall(CutText(line, PerArchiveLimit));
    ++handled;
    if (i == n) continue;
    NewLine();
    NewLine();
    if (Settings.PauseAfterOps) {
      WriteConsoleText(name + " processed.  Any key processes next file, ESC quits");
      if ((ReadKeyCode() & 0xFF) == EscKey) break;
    }
    ClearWindow();
  }
  ExtractRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(handled);
  RestoreDosScreen(screen);
}

void RunMemberBatches(std::string_view commandText, std::uint16_t count) {
  const std::string command(commandText);
  DosScreenState screen;
  PrepareDosScreen(screen, false);
  const std::string target = CutText(RightDirectory(), SingleCommandLimit);
  const bool arca = Settings.ArchiveSystem == KindArca;
  const bool withTarget = Settings.ArchiveSystem == KindArc || Settings.ArchiveSystem == KindPak;
  std::string line = command;
  BatchStartMs = ClockMs();
  bool anyMember = false;
  for (std::uint16_t i = 1; i <= count; ++i) {
    if (!MemberTagged(i)) continue;
    std::string member = MemberName(i);
    if (!MemberNameFitsCommandLine(member)) {
      ReportSkippedMember(member);
      continue;
    }
    anyMember = true;
    if (withTarget) member = CutText(WithBackslash(target) + member, SingleCommandLimit);
    if (line.size() + member.size() < MemberBatchLimit) {
      line += " " + member;
      continue;
    }
    if (arca) line += " " + target + ArceSwitch.Str();
    RunBatchCall(line);
    NewLine();
    line = command + " " + member;
  }
  if (arca) line += " " + target + ArceSwitch.Str();
  NewLine();
  // Without a member name the archiver would work on every member.
  if (anyMember) RunBatchCall(line);
  BatchEndMs = ClockMs();
  NewLine();
  ExtractRan = true;
  EndOfBatch(TaggedMembersAmong(count));
  TaggedCount = 0;
  RestoreDosScreen(screen);
}

void RunFileBatches(std::string_view commandText, std::uint16_t n, bool move) {
  const std::string command(commandText);
  DosScreenState screen;
  PrepareDosScreen(screen);
  std::string line = command + " ";
  AddRan = true;
  BatchStartMs = ClockMs();
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!FileTagged(i)) continue;
    std::string name = LeftFileName(i);
    if (name.size() + line.size() < FileBatchLimit) {
      line += name + " ";
      continue;
    }
    if (move) line += " /D";
    NewLine();
    RunBatchCall(line);
    line = command + " " + name + " ";
  }
  if (move) line += " /D";
  RunBatchCall(line);
  BatchEndMs = ClockMs();
  EndOfBatch(TaggedFilesAmong(n));
  RestoreDosScreen(screen, true);
}

void RunOneCommand(std::string_view command) {
  DosScreenState screen;
  PrepareDosScreen(screen);
  BatchStartMs = ClockMs();
  RunBatchCall(std::string(command));
  ExtractRan = true;
  BatchEndMs = ClockMs();
  NewLine();
  EndOfBatch(0);
  RestoreDosScreen(screen);
}
