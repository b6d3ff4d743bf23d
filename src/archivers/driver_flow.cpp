/*
 * Turns a menu choice into an archiver command and hands it to the batch runner that the chosen
 * row's mode calls for. The adding path asks for the archive name and then the row, while the
 * extracting path asks for the row alone. Both start the command with the program and take the
 * place of the switch from the profile. ArchiveRun carries the state: its tagged count decides
 * between members and files, and its flags tell of single archives and moved files.
 */
#include "archivers/driver_flow.h"

#include <string>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"

namespace {

std::string ProgramOf(const SystemMenu& menu, const RowRun& run) { return run.Program ? run.Program : menu.Program; }

// The add runners by the row's mode, with the command that names the archive.
void RunAddRow(RunMode mode, const std::string& command, std::uint16_t entryCount) {
  // A mode without a case here runs nothing, yet AddWithSystem still returns true.
  switch (mode) {
    case RunMode::ResponseFile: RunWithResponseFile(command, entryCount, false, false); break;
    case RunMode::Alone: RunWithResponseFile(command, entryCount, false, false, ResponseMode::Alone); break;
    case RunMode::FileBatches: RunFileBatches(command, entryCount, false); break;
    case RunMode::MovingBatches: RunFileBatches(command, entryCount, true); break;
    default: break;
  }
}

}  // namespace

// False means only that the system has no add rows; a cancelled name or row returns true as well,
// so the result does not tell whether an archiver ran.
bool AddWithSystem(const ArchiverProfile& profile, std::uint16_t entryCount) {
  const SystemMenu& menu = profile.Add;
  if (menu.Rows.empty()) return false;
  std::string archive;
  bool fromDialog = false;
  if (!ChooseArchiveName(archive, fromDialog)) return true;
  const MenuRow* row = ChooseRow(menu);
  if (!row) return true;
  if (row->MovesFiles) ArchiveRun.FilesMoved = true;
  std::string command = ProgramOf(menu, row->Files) + " ";
  if (!profile.SwitchAtEnd)
    command += row->Switch + (profile.AddOptions ? profile.AddOptions() : std::string()) + PasswordPart(profile);
  command = CommandText(command);
  // The note must outlive the runner call, because the batch started there shows it; as a local of
  // the function it covers both the single-archive and the shared-archive path.
  const BatchNote note(Settings.UsePassword ? profile.NoPasswordNote : "");
  if (ArchiveRun.SingleArchives) {
    // The "*" asks the single-archive runner for " /D" on every call.
    RunSingleArchives((row->Files.Mode == RunMode::MovingBatches ? "*" : "") + command, entryCount);
    if (profile.SingleRunMovesFiles) ArchiveRun.FilesMoved = true;
    return true;
  }
  // With the switch at the end, the command is still just the program and its blank, so the name
  // follows directly; otherwise it ends in the switch or what follows it and needs a blank first.
  const std::string archiveAfter = profile.SwitchAtEnd ? "" : " ";
  RunAddRow(row->Files.Mode,
            CommandText(command + archiveAfter + archive + (fromDialog ? profile.DialogExtension : "")), entryCount);
  return true;
}

bool ExtractWithSystem(const ArchiverProfile& profile, std::uint16_t entryCount) {
  const SystemMenu& menu = profile.Extract;
  if (menu.Rows.empty()) return false;
  const MenuRow* row = ChooseRow(menu);
  if (!row) return true;
  const bool members = ArchiveRun.TaggedCount > 0;
  const RowRun& run = members ? row->Members : row->Files;
  std::string command = ProgramOf(menu, run) + " ";
  // The switch goes into ArceSwitch before any runner starts, since it has to follow the target
  // that the runner adds; no password part is added in this form.
  if (profile.SwitchAtEnd)
    ArceSwitch = row->Switch;
  else
    command += row->Switch + PasswordPart(profile) + profile.SwitchBlank;
  command = CommandText(command);
  // A member runner gets the viewer's archive on the command, except a response-file deletion,
  // whose runner puts it in itself.
  const std::string onArchive = CommandText(command + CheckedArchive.Str());
  const std::uint16_t memberCount = ArchiveRun.MemberCount;
  switch (run.Mode) {
    case RunMode::PerArchive: RunPerArchive(command, entryCount, &profile); break;
    case RunMode::PerFile: RunWithResponseFile(command, entryCount, false, false, ResponseMode::PerFile); break;
    case RunMode::ResponseFile:
      if (members)
        RunWithResponseFile(onArchive, memberCount, true, false);
      else
        RunWithResponseFile(command, entryCount, false, false);
      break;
    case RunMode::ResponseDelete: RunWithResponseFile(command, memberCount, true, true); break;
    case RunMode::MemberBatches: RunMemberBatches(onArchive, memberCount, &profile); break;
    case RunMode::OneCommand:
      RunOneCommand(onArchive);
      // The single command takes no tagged names, and a count left above zero would make the next
      // extraction choose the row's member form again.
      ArchiveRun.TaggedCount = 0;
      break;
    default: break;
  }
  return true;
}

// False without an active profile or add rows; the null test must come first, as the profile is
// dereferenced after it.
bool AddWithActiveSystem(std::uint16_t entryCount) {
  const ArchiverProfile* profile = ActiveProfile();
  return profile && AddWithSystem(*profile, entryCount);
}

bool ExtractWithActiveSystem(std::uint16_t entryCount) {
  const ArchiverProfile* profile = ActiveProfile();
  return profile && ExtractWithSystem(*profile, entryCount);
}
