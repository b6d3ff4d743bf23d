// The mouse, read like a joystick: the pointer is never shown; before each key is awaited it is
// parked (usually in the middle of the screen) and only how far it has moved from there counts.
// On a terminal the pointer's motion is measured from where the terminal pointer was when it was
// parked. Positions are text columns and rows, 1-based.
#pragma once

#include <cstdint>

extern bool MouseAvailable;  // a mouse answered at InitMouse
extern bool ThreeButtons;    // it reports a middle button

// Button mask: bit 0 left, bit 1 right, bit 2 middle.
constexpr std::uint16_t MouseLeft = 1;
constexpr std::uint16_t MouseRight = 2;
constexpr std::uint16_t MouseMiddle = 4;

// After DetectVideo: saves the driver's state and resets it; sets MouseAvailable.
void InitMouse();
// Reads the buttons twice, 100 ms apart, until both readings agree; the pointer's cell from the
// last reading. With no button down, buttons pressed and released since the last read count
// (a click). A key typed meanwhile ends it at once: no buttons, column and row unchanged.
std::uint16_t ReadMouse(std::uint8_t& column, std::uint8_t& row);
void PlaceMousePointer(std::uint8_t column, std::uint8_t row);
// Mickeys per 8 pixels (one cell), horizontal and vertical.
void SetMouseSpeed(std::uint16_t horizontal, std::uint16_t vertical);
// Gives the driver the state saved by InitMouse back (mouse reporting off on a terminal).
void RestoreMouseDriverState();
