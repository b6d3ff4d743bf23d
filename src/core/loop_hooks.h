// Where the main loop goes on after a command, and the handlers it calls: the floors below the
// loop return LoopNext and install their handlers here, so none of them reaches up into it.
#pragma once

#include <cstdint>

// Where a dispatched command continues.
enum class LoopNext : std::uint8_t { Restart, Redraw, RefreshCursor, Wait };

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

// The file view (false: the directory view) at the next restart.
extern bool FileView;
// The active window is read again at the next turn (the hidden-files toggle, the mask dialog).
extern bool RereadPending;
