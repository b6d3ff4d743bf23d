// Where the main loop goes on after a command, and the one command the floors below the loop
// call up into: the viewers of the windows and of the search tag members for UnArchive, which
// the app installs at start-up.
#pragma once

#include <cstdint>

#include "platform/hook.h"

// Where a dispatched command continues.
enum class LoopNext : std::uint8_t { Restart, Redraw, RefreshCursor, Wait };

// Each starts as a default that does nothing and returns where the loop goes on.
struct MainLoopHooks {
  Hook<LoopNext()> UnArchive{[] { return LoopNext::Redraw; }};  // members tagged in a viewer
};
extern MainLoopHooks LoopHooks;

// The file view (false: the directory view) at the next restart.
extern bool FileView;
// The active window is read again at the next turn (the hidden-files toggle, the mask dialog).
extern bool RereadPending;
