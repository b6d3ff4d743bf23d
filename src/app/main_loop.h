// The main loop: each turn draws what changed, waits for a key or a mouse action and runs the
// key's row of the key table (app/main_keys.h).
#pragma once

#include <cstdint>

#include "core/key_rows.h"
#include "core/loop_hooks.h"

// Entry state for a restart.
extern bool ReapplyTagsAtRestart;

// Runs the key's row of the main window's key table (used by the loop and by tests).
LoopNext DispatchKey(const LoopKey& key);
// Draws as the entry point asks.
void ContinueAt(LoopNext next, std::uint16_t count);

// Never returns; the program ends through ExitProgram.
[[noreturn]] void MainLoop(std::uint16_t gotoEntry, std::uint16_t count);

// The loop in steps, for tests: its entry, then one turn at a time.
void MainLoopStart(std::uint16_t gotoEntry, std::uint16_t count);
void MainLoopTurn();
