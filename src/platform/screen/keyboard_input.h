// Where the presenters hand their input to the keyboard: the BIOS keyboard buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen/key_decoder.h"

// Keys into the buffer, mouse reports to the mouse driver; Ctrl-Break raises the break flag
// (when BreakCheck is on) and puts the code 0000h in the buffer, as the BIOS does.
void DeliverInput(const std::vector<InputEvent>& events);
void DeliverKey(std::uint16_t code, std::uint8_t shift);
std::size_t BufferedKeys();
// Clears the buffer, the pending scan code and the break flag.
void ResetKeyboard();
// Step after each key read and standard-output write: a pending break echoes "^C" and ends
// the program.
void ActOnBreak();
// Alt-X while the screen is hidden: runs HiddenScreenQuit.
void QuitFromHiddenScreen();
