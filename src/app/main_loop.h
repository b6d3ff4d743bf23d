// The main loop: each turn draws what changed, waits for a key or a mouse action, translates
// it into a command and dispatches it to the window, directory-view, archive or command-bar
// handlers.
#pragma once

#include <cstdint>

// What a key means to the main loop.
enum class LoopCommand : std::uint8_t {
  None, Unused, CommandBar, ResetMask, SingleArchives, Ins, Del, ArchiveDates, Enter, Edit,
  UpdateHotArchives, Masks, F1, F2, F3, F4, F5, F7, F8, F9, F10, DeleteTagged, RereadLeft,
  FileSearch, Refresh, Help, Switch, Rescan, TagAll, TaggedOnly, UntagAll, Letter, Move, Exit,
};

// Where a dispatched command continues.
enum class LoopNext : std::uint8_t { Restart, Redraw, RefreshCursor, Wait };

// The key just read, as the loop sees it.
struct LoopKey {
  std::uint8_t Scan = 0;
  std::uint8_t Char = 0;
  std::uint8_t Shift = 0;
};

// The translation of a key (Ctrl forms first, then Alt, then the rest).
LoopCommand TranslateKey(const LoopKey& key);

// The handlers that other modules install when they exist; a null handler makes its key do
// nothing. Each returns where the loop continues.
struct MainLoopHooks {
  LoopNext (*CommandBar)() = nullptr;
  LoopNext (*Archive)(bool singleArchives) = nullptr;  // F1, Alt-S
  LoopNext (*UnArchive)() = nullptr;                   // F2
  LoopNext (*ArchiveDates)() = nullptr;
  LoopNext (*UpdateHotArchives)() = nullptr;
  LoopNext (*Convert)(std::uint8_t functionKey) = nullptr;  // 7 to 10
  LoopNext (*DeleteTagged)() = nullptr;
  LoopNext (*FileSearch)() = nullptr;
  LoopNext (*Masks)() = nullptr;
  void (*Help)() = nullptr;
  void (*NewerFileCheck)() = nullptr;
  // Directory view: enter (F5, rescan: Ctrl-R), leave (F5), choose (Enter), create (Ins),
  // remove (Del).
  LoopNext (*EnterDirectoryView)(bool rescan) = nullptr;
  LoopNext (*LeaveDirectoryView)() = nullptr;
  LoopNext (*ChooseDirectory)() = nullptr;
  LoopNext (*CreateDirectory)() = nullptr;
  LoopNext (*RemoveDirectory)() = nullptr;
};
extern MainLoopHooks LoopHooks;

// Entry state for a restart.
extern bool ReapplyTagsAtRestart;
extern bool FileView;
// The active window is read again at the next turn (the hidden-files toggle, the mask dialog).
extern bool RereadPending;

// Runs one turn's dispatch of a key (used by the loop and by tests).
LoopNext DispatchKey(const LoopKey& key);
// Draws as the entry point asks.
void ContinueAt(LoopNext next, std::uint16_t count);

// Never returns; the program ends through ExitProgram.
[[noreturn]] void MainLoop(std::uint16_t gotoEntry, std::uint16_t count);

// The loop in steps, for tests: its entry, then one turn at a time.
void MainLoopStart(std::uint16_t gotoEntry, std::uint16_t count);
void MainLoopTurn();
