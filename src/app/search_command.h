// The file search command of the main loop (Ctrl-S, F11, the " Find " item): the left window
// in the file view runs the " File Search " dialog and is brought up to date afterwards.
#pragma once

#include "app/main_loop.h"

// Members tagged in a viewer of the search go to the UnArchive command. A left window the
// search left on its own directory gets its count and cursor back; one moved to a hit is
// drawn from the top with the cursor where the search put it.
LoopNext FileSearchCommand();
