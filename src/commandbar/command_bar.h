// The command bar: the menu of everything not bound to a function key (archiving, options,
// the DOS shell, masks, the file search, sorting, the configuration). Built once, it lives for
// the run; its boxes stay on the screen while a chosen item keeps the bar open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_loop.h"
#include "ui/menus.h"

// Key values of the bar's items.
// clang-format off
enum CommandBarKey : std::int32_t {
  BarArchive = 1, BarUnArchive = 2, BarOptions = 3, BarMask = 4, BarFind = 5, BarSortType = 6,
  BarConfig = 7, BarDos = 9, BarPathDefaults = 18, BarSystemMemory = 19, BarPauseAfterOps = 22,
  BarIncludeHidden = 23, BarKeepDate = 24, BarDriveList = 25, BarUsePassword = 26,
  BarKeepTags = 27, BarChangePassword = 28, BarUnsorted = 30, BarByName = 31, BarNested = 32,
  BarByDate = 33, BarBySize = 34, BarByExtension = 35, BarOrder = 36, BarArchiveSystem = 50,
  BarFileLimit = 51, BarDirLimit = 52, BarMemberLimit = 53, BarSaveToDisk = 54,
  BarEditorName = 56, BarTempDir = 57, BarProgramName = 58, BarSnowCheck = 59,
};
// clang-format on

// The bar's colour sets and frames; on a monochrome screen the monochrome sets replace the
// colour sets for the rest of the run when the first menu is built.
extern MenuColours BarColours;
extern MenuColours PullDownColours;
extern MenuColours ArchiveSystemColours;
extern const FrameSet BarFrames;
extern const FrameSet ArchiveSystemFrames;
void UseMonochromeMenuColours();

// The whole bar, its three pull-downs closed, every first item current; null when the menu
// toolkit has no memory.
PopupMenu* BuildCommandBar();
// The bar's item-text function: the live ON/OFF states and values.
std::string CommandBarItemText(std::string_view text, std::int32_t key);

// The bar of this run, built at the first call.
PopupMenu* CommandBar();
// Runs the bar until it closes; where the main loop continues.
LoopNext RunCommandBar();
// Carries out one chosen item by its row; true when the bar stays open. Sets windowsChanged
// when the windows must be drawn again once the bar is closed.
bool DoCommandBarItem(std::int32_t key, bool& windowsChanged);
// The DOS shell item: a command processor on the plain DOS screen, then everything back.
void DosShell();

// Forgets the bar of an earlier start, whose heap is gone; the bar is built at its next run.
// Called at start-up, after the heap is set up.
void ForgetCommandBar();
