// The terminal given back on every way out: a fatal signal writes the bytes that undo the
// screen's modes and sets the terminal's own modes again before the program ends as the signal
// says; a resize is noted for the presenter and wakes its wait for input.
#pragma once

#include <string_view>

// The terminal's modes as they are now (before curses changes them) and the descriptors a
// handler writes to.
void KeepTerminalModes(int inFd, int outFd);
// What a fatal signal writes before the kept modes are set again (as much as fits its buffer).
void SetSignalRestoreBytes(std::string_view bytes);
void InstallTerminalSignals();
// The earlier handlers again; the restore bytes are forgotten.
void RemoveTerminalSignals();
// While a child program owns the terminal, Ctrl-C and Ctrl-\ are its to act on.
void SetChildOwnsTerminal(bool owns);

// True once for each run of resizes since the last call.
bool TakeResizeSignal();
// Readable after a resize, so that a poll on it wakes (-1 when there is none); DrainResizeWake
// empties it.
int ResizeWakeFd();
void DrainResizeWake();
