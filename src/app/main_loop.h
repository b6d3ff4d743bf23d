// The main loop: each turn draws what changed, waits for a key or a mouse action, translates
// it into a command and dispatches it to the window, directory-view, archive or command-bar
// handlers.
#pragma once

#include <cstdint>

#include "core/loop_hooks.h"

// What a key means to the main loop.
enum class LoopCommand : std::uint8_t {
  None, Unused, CommandBar, ResetMask, SingleArchives, Ins, Del, ArchiveDates, Enter, Edit,
  UpdateHotArchives, Masks, F1, F2, F3, F4, F5, F7, F8, F9, F10, DeleteTagged, RereadLeft,
  FileSearch, Refresh, Help, Switch, Rescan, TagAll, TaggedOnly, UntagAll, Letter, Move, Exit,
};

// The key just read, as the loop sees it.
struct LoopKey {
  std::uint8_t Scan = 0;
  std::uint8_t Char = 0;
  std::uint8_t Shift = 0;
};

// The translation of a key (Ctrl forms first, then Alt, then the rest).
LoopCommand TranslateKey(const LoopKey& key);

// Entry state for a restart.
extern bool ReapplyTagsAtRestart;

// Runs one turn's dispatch of a key (used by the loop and by tests).
LoopNext DispatchKey(const LoopKey& key);
// Draws as the entry point asks.
void ContinueAt(LoopNext next, std::uint16_t count);

// Never returns; the program ends through ExitProgram.
[[noreturn]] void MainLoop(std::uint16_t gotoEntry, std::uint16_t count);

// The loop in steps, for tests: its entry, then one turn at a time.
void MainLoopStart(std::uint16_t gotoEntry, std::uint16_t count);
void MainLoopTurn();
