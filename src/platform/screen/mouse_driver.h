// The mouse driver's services over the terminal's mouse reports: an invisible pointer in the
// driver's pixel space (8 x 8 pixels a cell) that moves as far as the terminal pointer has
// moved since the pointer was last placed. The wheel nudges it two rows a notch.
#pragma once

#include <cstdint>

#include "platform/screen/key_decoder.h"

void MouseDriverReport(const MouseReport& report);  // from the input decoder
bool MouseDriverInstalled();                        // a terminal that can report a mouse
// Software reset (function 21h): true when the mouse answers; buttons is 3 for a terminal mouse.
bool MouseDriverReset(std::uint16_t& buttons);
// Function 3: button mask (bit 0 left, 1 right, 2 middle) and position in pixels.
std::uint16_t MouseDriverStatus(std::uint16_t& x, std::uint16_t& y);
// Function 5 for every button at once: the buttons pressed since it was last asked, whether
// still down or released again; asking clears them.
std::uint16_t MouseDriverTakePresses();
void MouseDriverSetPosition(std::uint16_t x, std::uint16_t y);               // function 4
void MouseDriverSetSpeed(std::uint16_t horizontal, std::uint16_t vertical);  // function 0Fh
void MouseDriverSpeed(std::uint16_t& horizontal, std::uint16_t& vertical);
std::uint16_t MouseDriverStateSize();                      // function 15h
void MouseDriverSaveState(std::uint8_t* buffer);           // function 16h
void MouseDriverRestoreState(const std::uint8_t* buffer);  // function 17h: reporting off again
void ResetMouseDriver();                                   // start of a run: nothing known, reporting off
// Mouse reporting comes back after a child program had the terminal: a release made meanwhile
// was never reported, so every button starts released.
void MouseReportingResumed();
