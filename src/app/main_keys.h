// The main window's key table: one row per key and place, with its handler and its line on the
// help screen.
#pragma once

#include <span>

#include "core/key_rows.h"

// The rows, in the order the keys are tried.
std::span<const KeyRow> MainKeyRows();

// F3, or the re-read a toggle or the mask dialog asked for.
LoopNext ChangeDriveCommand();
// Tab's move to the other window (byExchange: after ExchangeWindows).
void SwitchWindows(bool byExchange);
// Forgets an Alt-S request that no F1 took up.
void ForgetSingleArchives();
