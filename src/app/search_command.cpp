#include "app/search_command.h"

#include <algorithm>

#include "core/settings.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "panels/panel_display.h"
#include "search/search_dialog.h"

LoopNext FileSearchCommand() {
  const PString<79> previousPath = Settings.LeftPathSpec;
  const std::uint16_t previousCursor = CursorIndex;
  ArchiveRun.TaggedCount = 0;
  const bool found = FileSearchDialog();
  if (ArchiveRun.TaggedCount > 0) LoopHooks.UnArchive();
  ArchiveRun.TaggedCount = 0;
  if (Settings.LeftPathSpec.View() == previousPath.View()) {
    // The list may have been read again meanwhile (the search without a hit, an extraction
    // into this directory): its own count is the one that matches it.
    ActiveList = LeftPanel.Files;
    ActiveCount = LeftPanel.Count;
    GotoEntry = ActiveCount == 0 ? 0 : std::clamp<std::uint16_t>(previousCursor, 1, ActiveCount);
    return LoopNext::Redraw;
  }
  return found ? LoopNext::Redraw : LoopNext::RefreshCursor;
}
