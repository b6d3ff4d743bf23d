/*
 * Defines the handler table and the two flags for the main loop.
 */
#include "core/loop_hooks.h"

MainLoopHooks LoopHooks;
bool FileView = true;
bool RereadPending = false;
