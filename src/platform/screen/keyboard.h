// The keyboard in its PC BIOS forms.
//
// Each key is a 16-bit code, scan code high and character low (0 for keys without a character:
// function and cursor keys, Alt combinations), with the shift byte of the moment (bit 2 Ctrl,
// bit 3 Alt). Ctrl-Break (the terminal's interrupt key) arrives as 0000h. Three forms are read
// above this layer: ReadKeyCode (the 16-bit code), ReadKeyChar (a byte stream: the character,
// or 0 then the scan code for an extended key) and the menus' one-byte key code (character, or
// 128 + scan code), built by ReadMenuKey. The main loop and the viewer use ReadKeyWithShift.
#pragma once

#include <cstdint>

#include "platform/screen/key_codes.h"

// Ctrl-Break ends the program (after echoing "^C") at the next ReadKeyChar or standard-output
// write. On at start-up; the line editor and the key prompts switch it off while they run.
extern bool BreakCheck;
// BreakCheck off for the life of the guard (Ctrl-Break only cancels what runs), then as it was.
class BreakCheckOff {
 public:
  BreakCheckOff() : Saved(BreakCheck) { BreakCheck = false; }
  ~BreakCheckOff() { BreakCheck = Saved; }
  BreakCheckOff(const BreakCheckOff&) = delete;
  BreakCheckOff& operator=(const BreakCheckOff&) = delete;

 private:
  bool Saved;
};
// What ending on Ctrl-Break does; the default restores the terminal and exits. Tests replace it.
extern void (*BreakTermination)();

// Alt-X typed while the terminal is too small to show the screen (no other key acts then):
// the default restores the terminal and exits with 0; start-up installs ExitProgram.
extern void (*HiddenScreenQuit)();
// Called while a key is awaited, when the terminal's size has changed (ScreenSizeChanged): it
// takes the new size and draws the screen again. Null (the default): the screen keeps its
// size until the holder of the screen is ready for another.
extern void (*ScreenResizeHandler)();

// True when a pending scan code exists or a key is in the buffer; waits for nothing.
bool KeyWaiting();
// Waits for a key; its BIOS code (0 for Ctrl-Break). Keeps any pending scan code of ReadKeyChar.
std::uint16_t ReadKeyCode();
// The character of an ordinary key; for an extended key 0, then its scan code on the next call;
// 3 for Ctrl-Break (when BreakCheck is off, or the program would have ended).
std::uint8_t ReadKeyChar();
// ReadKeyChar, and on 0 again plus 128.
std::uint8_t ReadMenuKey();
// beep: 400 Hz then 800 Hz, 300 ms each; then reads one ReadKeyChar byte and discards it.
void WaitKey(bool beep);
// One key through the BIOS: scan code, character code and the shift byte; always a key.
void ReadKeyWithShift(std::uint16_t& scanCode, std::uint16_t& charCode, std::uint16_t& shiftState);
// The shift byte as it was when the last key was read.
std::uint8_t ShiftState();
// Empties the BIOS keyboard buffer and the pending scan code.
void FlushKeyboard();
