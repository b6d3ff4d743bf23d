// Terminal input bytes to PC BIOS key codes and mouse reports: a pure state machine, so every
// terminal's sequences can be checked from tables without a terminal.
//
// Terminals disagree: xterm, tmux and GNU screen, rxvt and the Linux console send different
// bytes for Home and End, the keypad's grey keys and the modified function and cursor keys,
// so a built-in table decodes them all; the sequences the terminal's own description gives come
// first (TermKeys), so a terminal the table does not know still has its keys. An Esc is the Esc key when no
// further byte is waiting behind it (Flush), and an Alt prefix otherwise. A sequence that is not
// understood is dropped whole, never passed on as keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TerminalFamily : std::uint8_t {
  Xterm,  // xterm and its kin: tmux, screen, rxvt, most emulators
  Linux,  // the Linux console: its keypad in application mode clashes with xterm's F1-F4
};
TerminalFamily FamilyOfTerm(std::string_view term);

struct MouseReport {
  enum Action : std::uint8_t { Press, Release, ReleaseAll, Motion, WheelUp, WheelDown };
  std::uint8_t Column;  // 1-based terminal cell
  std::uint8_t Row;
  std::uint8_t Button;  // 0 left, 1 middle, 2 right (Press and Release)
  Action What;
};

struct InputEvent {
  enum Kind : std::uint8_t { Key, CtrlBreak, Mouse };
  Kind What;
  std::uint16_t Code;   // Key: scan code high, character low
  std::uint8_t Shift;   // Key: shift byte (ShiftLeft, ShiftCtrl, ShiftAlt)
  MouseReport Pointer;  // Mouse
};

// A key sequence taken from the terminal's description.
struct TermKey {
  std::string Bytes;
  std::uint16_t Code;
  std::uint8_t Shift;
};

struct KeyDecoder {
  TerminalFamily Family = TerminalFamily::Xterm;
  std::string Held;               // bytes of a sequence not yet complete
  std::vector<TermKey> TermKeys;  // matched before the built-in table, longest first
};

// The key capabilities a terminal description may give (kf1.., khome, kcuu1, kLFT...), for the
// presenter to look up.
std::size_t TermKeyCapabilityCount();
const char* TermKeyCapability(std::size_t i);
// Adds the sequence of capability cap to the decoder; false (nothing added) when cap is no key
// here or the sequence cannot be told from typed characters (it must begin with Esc).
bool AddTermKey(KeyDecoder& decoder, std::string_view cap, std::string_view bytes);

// Decodes what can be decoded; an unfinished sequence stays in Held for the next bytes.
void DecodeInput(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& out);
// No further byte is waiting: a held Esc is the Esc key (or Alt with what follows it), and an
// unfinished sequence is dropped.
void FlushInput(KeyDecoder& decoder, std::vector<InputEvent>& out);
bool InputHeld(const KeyDecoder& decoder);

// The BIOS code of an ordinary character typed with no modifier (US keyboard scan codes).
std::uint16_t KeyOfCharacter(std::uint8_t ch, std::uint8_t& shift);
