// Opening an archive entry of a window in the contents viewer, and handing the members tagged
// there to the UnArchive command.
#include "core/settings.h"
#include "archive/archive_directory.h"
#include "archive/member_table.h"
#include "viewer/viewer.h"
#include "core/archive_run.h"
#include "core/loop_hooks.h"
#include "panels/panel_commands.h"
#include "platform/strings.h"

bool OpenArchiveFromWindow(const std::string& archivePath) {
  // The extract drivers take the archive of tagged members from here.
  CheckedArchive = CutText(archivePath, 79);
  const std::int16_t count = ReadArchiveDirectory(archivePath);
  // Tagging only where the active system can extract what was tagged.
  // Our own program extracts the other formats whatever system is active.
  ViewArchive(archivePath, 0, count, MemberTable.IsOther || SystemExtracts(Settings.ArchiveSystem, archivePath));
  bool unarchived = ArchiveRun.TaggedCount > 0;
  if (unarchived) LoopHooks.UnArchive();
  ArchiveRun.TaggedCount = 0;
  return unarchived;
}

void InstallViewerHooks() { SetOpenArchiveHook(OpenArchiveFromWindow); }
