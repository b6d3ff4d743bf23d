// The " Delete Tagged Files " dialog, and the main loop's handlers for it and for the masks.
#include "core/settings.h"
#include "core/file_list.h"
#include "core/loop_hooks.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "panels/dir_view.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_file.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace {

constexpr std::uint8_t DeleteDialogAttrs = 55;

// Compares the directory parts as text, so two different spellings of one directory count as
// different.
bool SameDirectory() {
  return DirectoryPart(Settings.LeftPathSpec.View()) == DirectoryPart(Settings.RightPathSpec.View());
}

}  // namespace

LoopNext DeleteTaggedCommand() {
  // The dialog reports no result, so the steps below run after a refusal too. It has to come
  // before ClearTags and the zeroed totals because it reads the tags and the count.
  DeleteTaggedDialog(ActiveCount, TaggedFileCount);
  ClearTags();
  RefreshWindows(2);
  if (SameDirectory()) RefreshWindows(0);
  ClearTextArea();
  TaggedFileCount = 0;
  TaggedBytes = 0;
  StatusNeedsRedraw = true;
  return LoopNext::Redraw;
}

LoopNext MasksCommand() {
  // The side is noted before the dialog opens, so the mask and the refresh go to the same window.
  const bool right = RightWindowActive;
  PString<12> mask;
  const bool changed = MaskDialog(mask);
  (right ? Settings.RightMask : Settings.LeftMask) = mask;
  if (changed) RefreshWindows(right ? 1 : 2);
  return LoopNext::Redraw;
}

void DeleteTaggedDialog(std::uint16_t entryCount, std::uint16_t taggedCount) {
  DialogBox box;
  if (!OpenDialog(box, 16, 6, 62, 16, DeleteDialogAttrs, " Delete Tagged Files ")) return;
  const std::string dir = DirectoryPart(Settings.LeftPathSpec.View());
  PutBoxText(box, "Delete " + NumToText(taggedCount) + " files in " + dir, 2, 2, box.TextAttr);
  std::uint8_t escape = 0;
  if (!AskYesNo("Are you CERTAIN (Y/N)? ", 10, 18, box.TextAttr, 'Y', escape)) {
    CloseDialog(box);
    return;
  }
  int deleted = 0;
  // The smaller count keeps the loop within the left panel's list.
  const std::uint16_t count = std::min<std::uint16_t>(entryCount, LeftPanel.Count);
  const std::vector<std::string> files = TaggedHostFiles(count);
  for (std::uint16_t n = 1; n <= count; ++n) {
    // Entries count from 1 and flags from 0; without a flag array nothing is deleted.
    if (!TagFlags || !TagFlags[n - 1]) continue;
    // A file that vanished or is read-only is skipped; the count tells.
    const std::string name = LeftNameNow(files, n);
    // An empty name is stopped before DosDelete, which would otherwise get the bare directory
    // path.
    if (!name.empty() && DosDelete(WithBackslash(dir) + name) == 0) ++deleted;
    TakeErrorCode();
  }
  // With 5 files tagged and one failure this reads "5 tagged, 4 deleted."
  PutWinText(NumToText(taggedCount) + " tagged, " + NumToText(deleted) + " deleted.", 6, 2, box.TextAttr);
  PutWinText("Any key continues...", 8, 2, box.TextAttr);
  ReadKeyCode();
  CloseDialog(box);
}

// Has to run before other code asks for the registered dialog.
void InstallDialogHooks() { SetCreateDirectoryDialog(CreateDirectoryDialog); }
