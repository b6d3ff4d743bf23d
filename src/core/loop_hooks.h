// Where the main loop goes on after a command, and the handlers it calls: the floors below the
// loop return LoopNext and install their handlers here, so none of them reaches up into it.
#pragma once

#include <cstdint>

#include "platform/hook.h"

// Where a dispatched command continues.
enum class LoopNext : std::uint8_t { Restart, Redraw, RefreshCursor, Wait };

// The handlers that other modules install when they exist. Each starts as a default that
// does nothing and returns where the loop goes on when the command is absent.
struct MainLoopHooks {
  Hook<LoopNext()> CommandBar{[] { return LoopNext::RefreshCursor; }};
  Hook<LoopNext(bool singleArchives)> Archive{[](bool) { return LoopNext::RefreshCursor; }};  // F1, Alt-S
  Hook<LoopNext()> UnArchive{[] { return LoopNext::Redraw; }};                                 // F2
  Hook<LoopNext()> ArchiveDates{[] { return LoopNext::RefreshCursor; }};
  Hook<LoopNext()> UpdateHotArchives{[] { return LoopNext::RefreshCursor; }};
  Hook<LoopNext(std::uint8_t functionKey)> Convert{[](std::uint8_t) { return LoopNext::RefreshCursor; }};  // 7 to 10
  Hook<LoopNext()> DeleteTagged{[] { return LoopNext::Redraw; }};
  Hook<LoopNext()> FileSearch{[] { return LoopNext::RefreshCursor; }};
  Hook<LoopNext()> Masks{[] { return LoopNext::Redraw; }};
  Hook<void()> Help{[] {}};
  Hook<void()> NewerFileCheck{[] {}};
  // Directory view: enter (F5, rescan: Ctrl-R), leave (F5), choose (Enter), create (Ins),
  // remove (Del).
  Hook<LoopNext(bool rescan)> EnterDirectoryView{[](bool) { return LoopNext::RefreshCursor; }};
  Hook<LoopNext()> LeaveDirectoryView{[] { return LoopNext::Redraw; }};
  Hook<LoopNext()> ChooseDirectory{[] { return LoopNext::Restart; }};
  Hook<LoopNext()> CreateDirectory{[] { return LoopNext::Redraw; }};
  Hook<LoopNext()> RemoveDirectory{[] { return LoopNext::Redraw; }};
};
extern MainLoopHooks LoopHooks;

// The file view (false: the directory view) at the next restart.
extern bool FileView;
// The active window is read again at the next turn (the hidden-files toggle, the mask dialog).
extern bool RereadPending;
