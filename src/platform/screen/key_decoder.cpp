// Terminal input decoding into the PC BIOS key forms.
#include "platform/screen/key_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstddef>

#include "codepage/cp437.h"
#include "platform/screen/key_codes.h"

namespace {

constexpr char Esc = '\x1b';

// Keys that terminals send as sequences, and their BIOS codes plain, with Shift, Ctrl and Alt
// (0: the PC keyboard has no such combination; the key is dropped).
// clang-format off
enum class Named : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PgUp, Left, Centre, Right, End, Down, PgDn, Ins, Del,
    KpPlus, KpMinus, KpStar, KpSlash, KpEnter, BackTab, None,
};
// clang-format on

struct NamedCodes {
  std::uint16_t Plain, Shift, Ctrl, Alt;
};

constexpr NamedCodes FKey(int i) {
  return {MakeKeyCode(static_cast<std::uint8_t>(ScanF1 + i), 0),
          MakeKeyCode(static_cast<std::uint8_t>(ScanShiftF1 + i), 0),
          MakeKeyCode(static_cast<std::uint8_t>(ScanCtrlF1 + i), 0),
          MakeKeyCode(static_cast<std::uint8_t>(ScanAltF1 + i), 0)};
}

constexpr std::array<NamedCodes, static_cast<std::size_t>(Named::None)> NamedTable = {{
    FKey(0),
    FKey(1),
    FKey(2),
    FKey(3),
    FKey(4),
    FKey(5),
    FKey(6),
    FKey(7),
    FKey(8),
    FKey(9),
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4C00, 0x4C00, 0x8F00, 0},       // keypad centre
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // grey +
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // grey -
    {0x372A, 0x372A, 0x9600, 0x3700},  // grey *
    {0x352F, 0x352F, 0x9500, 0xA400},  // grey /
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // keypad Enter
    {0x0F00, 0x0F00, 0, 0},            // Shift-Tab
}};

// Scan codes of the US keyboard for ASCII 20h..7Eh; bit 7 marks a shifted character.
constexpr std::uint8_t S = 0x80;
// clang-format off
constexpr std::uint8_t AsciiScan[95] = {
    0x39, 0x02 | S, 0x28 | S, 0x04 | S, 0x05 | S, 0x06 | S, 0x08 | S, 0x28,      // sp ! " # $ % & '
    0x0A | S, 0x0B | S, 0x09 | S, 0x0D | S, 0x33, 0x0C, 0x34, 0x35,             // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                 // 0-9
    0x27 | S, 0x27, 0x33 | S, 0x0D, 0x34 | S, 0x35 | S, 0x03 | S,               // : ; < = > ? @
    0x1E | S, 0x30 | S, 0x2E | S, 0x20 | S, 0x12 | S, 0x21 | S, 0x22 | S, 0x23 | S, 0x17 | S,
    0x24 | S, 0x25 | S, 0x26 | S, 0x32 | S, 0x31 | S, 0x18 | S, 0x19 | S, 0x10 | S, 0x13 | S,
    0x1F | S, 0x14 | S, 0x16 | S, 0x2F | S, 0x11 | S, 0x2D | S, 0x15 | S, 0x2C | S,  // A-Z
    0x1A, 0x2B, 0x1B, 0x07 | S, 0x0C | S, 0x29,                                 // [ \ ] ^ _ `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // a-z
    0x1A | S, 0x2B | S, 0x1B | S, 0x29 | S,                                     // { | } ~
};
// clang-format on

// Control bytes that are not Ctrl-letters in the usual sense.
struct ControlKey {
  std::uint8_t Byte;
  std::uint16_t Code;
  std::uint8_t Shift;
};
// clang-format off
constexpr ControlKey ControlKeys[] = {
    {0x00, 0x0300, ShiftCtrl},  // Ctrl-@ (Ctrl-2)
    {0x08, 0x2308, ShiftCtrl},  // Ctrl-H; the Backspace key sends 7Fh
    {0x09, 0x0F09, 0},          // Tab
    {0x0A, 0x1C0A, ShiftCtrl},  // Ctrl-Enter (Ctrl-J)
    {0x0D, 0x1C0D, 0},          // Enter
    {0x1B, 0x011B, 0},          // Esc
    {0x1C, 0x2B1C, ShiftCtrl},  // Ctrl-backslash
    {0x1D, 0x1B1D, ShiftCtrl},  // Ctrl-]
    {0x1E, 0x071E, ShiftCtrl},  // Ctrl-6
    {0x1F, 0x0C1F, ShiftCtrl},  // Ctrl-minus
    {0x7F, 0x0E08, 0},          // Backspace
};
// clang-format on

std::uint8_t LetterScan(std::uint8_t ctrlByte) {  // 1..26
  return static_cast<std::uint8_t>(AsciiScan['a' + ctrlByte - 1 - 0x20] & 0x7F);
}

InputEvent KeyEvent(std::uint16_t code, std::uint8_t shift) { return InputEvent{InputEvent::Key, code, shift, {}}; }

// A single byte typed on its own (no Esc before it). False for bytes that are no key.
bool ByteKey(std::uint8_t b, InputEvent& ev) {
  if (b == 0x03) {  // the terminal's interrupt key is Ctrl-Break
    ev = InputEvent{InputEvent::CtrlBreak, CtrlBreakCode, ShiftCtrl, {}};
    return true;
  }
  for (const ControlKey& k : ControlKeys) {
    if (k.Byte == b) {
      ev = KeyEvent(k.Code, k.Shift);
      return true;
    }
  }
  if (b >= 1 && b <= 26) {
    ev = KeyEvent(MakeKeyCode(LetterScan(b), b), ShiftCtrl);
    return true;
  }
  if (b >= 0x20 && b < 0x7F) {
    std::uint8_t shift = 0;
    std::uint16_t code = KeyOfCharacter(b, shift);
    ev = KeyEvent(code, shift);
    return true;
  }
  return false;
}

// The BIOS code of Alt with an ordinary key; 0 when the PC has none.
std::uint16_t AltCode(std::uint8_t b) {
  if (b >= '1' && b <= '9') return MakeKeyCode(static_cast<std::uint8_t>(ScanAlt1 + (b - '1')), 0);
  if (b == '0') return 0x8100;
  if (b == '-') return 0x8200;
  if (b == '=') return 0x8300;
  if (b == 0x7F || b == 0x08) return 0x0E00;  // Alt-Backspace
  if (b == 0x0D) return 0x1C00;               // Alt-Enter
  if (b == 0x09) return 0xA500;               // Alt-Tab
  if (b == 0x1B) return 0x0100;               // Alt-Esc
  if (b >= 1 && b <= 26) return MakeKeyCode(LetterScan(b), 0);
  if (b >= 0x20 && b < 0x7F) return MakeKeyCode(static_cast<std::uint8_t>(AsciiScan[b - 0x20] & 0x7F), 0);
  return 0;
}

// Modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta in xterm or Super in the kitty
// protocol, 32 its Meta); the kitty protocol's Caps Lock and Num Lock (64, 128) are no modifier.
std::uint8_t ShiftOfModifier(int param) {
  int m = param > 1 ? param - 1 : 0;
  std::uint8_t shift = 0;
  if (m & 1) shift |= ShiftLeft;
  if (m & (2 | 8 | 32)) shift |= ShiftAlt;
  if (m & 4) shift |= ShiftCtrl;
  return shift;
}

// The BIOS tests Alt first, then Ctrl, then Shift.
std::uint16_t CodeUnder(const NamedCodes& c, std::uint8_t shift) {
  return (shift & ShiftAlt)                   ? c.Alt
         : (shift & ShiftCtrl)                ? c.Ctrl
         : (shift & (ShiftLeft | ShiftRight)) ? c.Shift
                                              : c.Plain;
}

bool NamedKey(Named key, std::uint8_t shift, InputEvent& ev) {
  if (key == Named::None) return false;
  std::uint16_t code = CodeUnder(NamedTable[static_cast<std::size_t>(key)], shift);
  if (code == 0) return false;
  ev = KeyEvent(code, shift);
  return true;
}

// Keys a report names by their character whose BIOS codes under a modifier are their own:
// plain, Shift, Ctrl, Alt.
struct ReportedControl {
  std::uint8_t Char;
  NamedCodes Codes;
};
// clang-format off
constexpr ReportedControl ReportedControls[] = {
    {0x0D, {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}},  // Enter
    {0x09, {0x0F09, 0x0F00, 0x9400, 0xA500}},  // Tab
    {0x7F, {0x0E08, 0x0E08, 0x0E7F, 0x0E00}},  // Backspace
    {0x08, {0x0E08, 0x0E08, 0x0E7F, 0x0E00}},  // Backspace, where the terminal's sends ^H
    {0x1B, {0x011B, 0x011B, 0x011B, 0x0100}},  // Esc
    {0x20, {0x3920, 0x3920, 0x3920, 0x3900}},  // Space (Alt as the Esc prefix gives it)
};
// clang-format on

// Ctrl with a key that is no letter: the PC has these few.
// clang-format off
constexpr ControlKey CtrlPunctuation[] = {
    {'2', 0x0300, ShiftCtrl},  {'@', 0x0300, ShiftCtrl},  {'6', 0x071E, ShiftCtrl}, {'^', 0x071E, ShiftCtrl},
    {'[', 0x1A1B, ShiftCtrl},  {'{', 0x1A1B, ShiftCtrl},  {']', 0x1B1D, ShiftCtrl}, {'}', 0x1B1D, ShiftCtrl},
    {'\\', 0x2B1C, ShiftCtrl}, {'|', 0x2B1C, ShiftCtrl},  {'-', 0x0C1F, ShiftCtrl}, {'_', 0x0C1F, ShiftCtrl},
};
// clang-format on

// The keypad as the kitty protocol numbers it (57399 on), each key as the PC keypad gives it:
// the digits and the point as typed with Num Lock, the rest as their named keys.
constexpr int KeypadFirst = 57399, KeypadLast = 57427;
constexpr std::uint16_t KeypadTyped[] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35,
                                         0x4D36, 0x4737, 0x4838, 0x4939, 0x532E};  // KP_0..KP_9, KP_DECIMAL
// clang-format off
constexpr Named KeypadNamed[] = {
    Named::KpSlash, Named::KpStar, Named::KpMinus, Named::KpPlus, Named::KpEnter,
    Named::None,    Named::None,   // KP_EQUAL (below), KP_SEPARATOR (no PC key)
    Named::Left,    Named::Right,  Named::Up,      Named::Down,   Named::PgUp,  Named::PgDn,
    Named::Home,    Named::End,    Named::Ins,     Named::Del,    Named::Centre,
};
// clang-format on
static_assert(std::size(KeypadTyped) + std::size(KeypadNamed) == KeypadLast - KeypadFirst + 1);

bool KeypadKey(int code, std::uint8_t shift, InputEvent& ev) {
  std::size_t i = static_cast<std::size_t>(code - KeypadFirst);
  if (i < std::size(KeypadTyped)) {
    ev = KeyEvent(KeypadTyped[i], shift);
    return true;
  }
  i -= std::size(KeypadTyped);
  if (i == 5) {  // KP_EQUAL
    ev = KeyEvent(0x0D3D, shift);
    return true;
  }
  return NamedKey(KeypadNamed[i], shift, ev);
}

std::uint8_t Lower(std::uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + 32) : b; }

// A key reported by its code and modifiers (the CSI u form, and xterm's modifyOtherKeys form),
// as the PC keyboard gives it: Ctrl-M is scan 32h with 0Dh, not Enter; Ctrl-C is Ctrl-Break as
// the byte is.
bool ReportedKey(int code, std::uint8_t shift, InputEvent& ev) {
  if (code >= KeypadFirst && code <= KeypadLast) return KeypadKey(code, shift, ev);
  if (code <= 0 || code > 0x10FFFF) return false;
  if (code > 0x7F) {  // a character of the user's keyboard: as typed, with nothing but Shift
    std::uint8_t typed = 0;
    if ((shift & (ShiftCtrl | ShiftAlt)) || !UnicodeToCp437(static_cast<char32_t>(code), typed)) return false;
    ev = KeyEvent(typed, shift);
    return true;
  }
  auto b = static_cast<std::uint8_t>(code);
  for (const ReportedControl& k : ReportedControls) {
    if (k.Char != b) continue;
    ev = KeyEvent(CodeUnder(k.Codes, shift), shift);
    return true;
  }
  std::uint8_t lower = Lower(b);
  if (shift & ShiftAlt) {
    std::uint16_t alt = AltCode(lower);
    if (alt == 0) return false;
    ev = KeyEvent(alt, shift);
    return true;
  }
  if (shift & ShiftCtrl) {
    if (lower == 'c') {
      ev = InputEvent{InputEvent::CtrlBreak, CtrlBreakCode, shift, {}};
      return true;
    }
    if (lower >= 'a' && lower <= 'z') {
      auto c = static_cast<std::uint8_t>(lower - 'a' + 1);
      ev = KeyEvent(MakeKeyCode(LetterScan(c), c), shift);
      return true;
    }
    for (const ControlKey& k : CtrlPunctuation) {
      if (k.Byte != b) continue;
      ev = KeyEvent(k.Code, shift);
      return true;
    }
    return false;
  }
  if ((shift & ShiftLeft) && lower >= 'a' && lower <= 'z') b = static_cast<std::uint8_t>(lower - 32);
  if (b < 0x20 || !ByteKey(b, ev) || ev.What != InputEvent::Key) return false;
  ev.Shift |= shift;
  return true;
}

Named TildeKey(int number, TerminalFamily family, std::uint8_t& shift) {
  switch (number) {
    case 1:
    case 7: return Named::Home;  // 1: tmux, screen, Linux; 7: rxvt
    case 2: return Named::Ins;
    case 3: return Named::Del;
    case 4:
    case 8: return Named::End;
    case 5: return Named::PgUp;
    case 6: return Named::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<Named>(number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<Named>(number - 12);
    case 23: return Named::F11;
    case 24: return Named::F12;
    default: break;
  }
  // F13-F20: the shifted F1-F8 of the Linux console and of xterm's older mapping.
  static constexpr int Shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (Shifted[i] == number) {
      shift |= ShiftLeft;
      return static_cast<Named>(i);
    }
  }
  (void)family;
  return Named::None;
}

Named LetterKey(char final) {
  switch (final) {
    case 'A': return Named::Up;
    case 'B': return Named::Down;
    case 'C': return Named::Right;
    case 'D': return Named::Left;
    case 'E':
    case 'G': return Named::Centre;
    case 'H': return Named::Home;
    case 'F': return Named::End;
    case 'P': return Named::F1;
    case 'Q': return Named::F2;
    case 'R': return Named::F3;
    case 'S': return Named::F4;
    case 'Z': return Named::BackTab;
    default: return Named::None;
  }
}

// The keypad in application mode (ESC O x), and the SS3 forms of cursor and function keys.
bool Ss3Key(char final, std::uint8_t shift, TerminalFamily family, InputEvent& ev) {
  if (final >= 'p' && final <= 'y') {  // keypad digits, as typed with Num Lock
    static constexpr std::uint8_t DigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    ev = KeyEvent(MakeKeyCode(DigitScan[final - 'p'], static_cast<std::uint8_t>('0' + final - 'p')), shift);
    return true;
  }
  if (final == 'n') {
    ev = KeyEvent(0x532E, shift);
    return true;
  }  // keypad point
  if (final == 'X') {
    ev = KeyEvent(0x0D3D, shift);
    return true;
  }  // keypad equals
  Named key = Named::None;
  if (family == TerminalFamily::Linux) {
    switch (final) {
      case 'P': return false;  // Num Lock
      case 'Q': key = Named::KpSlash; break;
      case 'R': key = Named::KpStar; break;
      case 'S': key = Named::KpMinus; break;
      case 'l': key = Named::KpPlus; break;
      default: break;
    }
  }
  if (key == Named::None) {
    switch (final) {
      case 'j': key = Named::KpStar; break;
      case 'k': key = Named::KpPlus; break;
      case 'm': key = Named::KpMinus; break;
      case 'o': key = Named::KpSlash; break;
      case 'M': key = Named::KpEnter; break;
      case 'a':
        key = Named::Up;
        shift |= ShiftCtrl;
        break;  // rxvt Ctrl-arrows
      case 'b':
        key = Named::Down;
        shift |= ShiftCtrl;
        break;
      case 'c':
        key = Named::Right;
        shift |= ShiftCtrl;
        break;
      case 'd':
        key = Named::Left;
        shift |= ShiftCtrl;
        break;
      default: key = LetterKey(final); break;
    }
    if (key == Named::BackTab) key = Named::None;
  }
  return NamedKey(key, shift, ev);
}

enum class Parse { Done, Incomplete, Invalid };

struct TermKeyCap {
  const char* Name;
  Named Key;
  std::uint8_t Shift;
};

// kf13 and above are left to the built-in table: terminals number them differently (xterm's
// kf13-kf24 are Shift-F1..F12, rxvt's kf21-kf24 Shift-F11, Shift-F12, Ctrl-F1 and Ctrl-F2), and
// the built-in table reads each of those forms by its own sequence.
// clang-format off
constexpr TermKeyCap TermKeyCaps[] = {
    {"kf1", Named::F1, 0},   {"kf2", Named::F2, 0},   {"kf3", Named::F3, 0},   {"kf4", Named::F4, 0},
    {"kf5", Named::F5, 0},   {"kf6", Named::F6, 0},   {"kf7", Named::F7, 0},   {"kf8", Named::F8, 0},
    {"kf9", Named::F9, 0},   {"kf10", Named::F10, 0}, {"kf11", Named::F11, 0}, {"kf12", Named::F12, 0},
    {"khome", Named::Home, 0}, {"kend", Named::End, 0},   {"kpp", Named::PgUp, 0},  {"knp", Named::PgDn, 0},
    {"kich1", Named::Ins, 0},  {"kdch1", Named::Del, 0},  {"kcuu1", Named::Up, 0},  {"kcud1", Named::Down, 0},
    {"kcub1", Named::Left, 0}, {"kcuf1", Named::Right, 0}, {"kb2", Named::Centre, 0},
    {"kcbt", Named::BackTab, ShiftLeft},
    {"kHOM", Named::Home, ShiftLeft}, {"kEND", Named::End, ShiftLeft},  {"kPRV", Named::PgUp, ShiftLeft},
    {"kNXT", Named::PgDn, ShiftLeft}, {"kIC", Named::Ins, ShiftLeft},   {"kDC", Named::Del, ShiftLeft},
    {"kLFT", Named::Left, ShiftLeft}, {"kRIT", Named::Right, ShiftLeft}, {"kUP", Named::Up, ShiftLeft},
    {"kDN", Named::Down, ShiftLeft},
};
// clang-format on

// The longest TermKeys sequence at the start of s; Incomplete while s could still become one.
Parse ParseTermKey(const std::vector<TermKey>& keys, std::string_view s, bool final, std::vector<InputEvent>& out,
                   std::size_t& used) {
  const TermKey* best = nullptr;
  bool longer = false;
  for (const TermKey& k : keys) {
    if (s.size() >= k.Bytes.size()) {
      if (s.compare(0, k.Bytes.size(), k.Bytes) == 0 && (!best || k.Bytes.size() > best->Bytes.size())) best = &k;
    } else if (k.Bytes.compare(0, s.size(), s) == 0) {
      longer = true;
    }
  }
  if (!best) return longer && !final ? Parse::Incomplete : Parse::Invalid;
  used = best->Bytes.size();
  out.push_back(InputEvent{InputEvent::Key, best->Code, best->Shift, {}});
  return Parse::Done;
}

constexpr std::size_t MaxSequence = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers separated by ';', empty fields read as 0. A field's sub-parameters after ':' (the
// kitty protocol's alternate keys and event type) are kept apart: Sub is the second one.
struct Param {
  int Value = 0;
  int Sub = 0;
};
std::vector<Param> Params(std::string_view text) {
  std::vector<Param> out(1);
  int sub = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      int& n = sub == 0 ? out.back().Value : out.back().Sub;
      if (sub <= 1) n = std::min(n * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      out.emplace_back();
      sub = 0;
    } else if (c == ':') {
      ++sub;
    }
  }
  return out;
}

MouseReport MouseOf(int buttonByte, int column, int row, bool release, bool sgr) {
  MouseReport m{};
  m.Column = static_cast<std::uint8_t>(column < 1 ? 1 : column > 255 ? 255 : column);
  m.Row = static_cast<std::uint8_t>(row < 1 ? 1 : row > 255 ? 255 : row);
  int button = buttonByte & 3;
  if (buttonByte & 64) {
    m.What = button == 0 ? MouseReport::WheelUp : MouseReport::WheelDown;
  } else if (buttonByte & 32) {
    m.What = MouseReport::Motion;
  } else if (release) {
    m.What = MouseReport::Release;
    m.Button = static_cast<std::uint8_t>(button == 1 ? 1 : button == 2 ? 2 : 0);
  } else if (button == 3) {
    m.What = sgr ? MouseReport::Motion : MouseReport::ReleaseAll;  // X10: which one is unknown
  } else {
    m.What = MouseReport::Press;
    m.Button = static_cast<std::uint8_t>(button);
  }
  return m;
}

// ESC [ ... : returns the bytes used in `used`.
Parse ParseCsi(std::string_view s, TerminalFamily family, std::vector<InputEvent>& out, std::size_t& used) {
  // s starts with ESC [
  if (s.size() < 3) return Parse::Incomplete;
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (s.size() < 4) return Parse::Incomplete;
    used = 4;
    InputEvent ev{};
    if (s[3] >= 'A' && s[3] <= 'E' && NamedKey(static_cast<Named>(s[3] - 'A'), 0, ev)) {
      out.push_back(ev);
      return Parse::Done;
    }
    return Parse::Invalid;
  }
  if (s[2] == 'M') {  // X10 mouse: three bytes, each value + 32
    if (s.size() < 6) return Parse::Incomplete;
    used = 6;
    auto v = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(s[i])) - 32; };
    InputEvent ev{InputEvent::Mouse, 0, 0, MouseOf(v(3), v(4), v(5), false, false)};
    out.push_back(ev);
    return Parse::Done;
  }
  std::size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x30 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
  // rxvt ends shifted keys with '$', an intermediate byte elsewhere.
  while (i < s.size() && s[i] != '$' && static_cast<unsigned char>(s[i]) >= 0x20 &&
         static_cast<unsigned char>(s[i]) <= 0x2F)
    ++i;
  if (i >= s.size()) return s.size() > MaxSequence ? (used = s.size(), Parse::Invalid) : Parse::Incomplete;
  char final = s[i];
  used = i + 1;
  auto finalByte = static_cast<unsigned char>(final);
  if (final != '$' && (finalByte < 0x40 || finalByte > 0x7E)) {
    used = i;  // a stray byte ends the sequence; it is decoded on its own
    return Parse::Invalid;
  }
  std::string_view body = s.substr(2, i - 2);
  bool privateForm = !body.empty() && (body[0] == '<' || body[0] == '?' || body[0] == '>' || body[0] == '=');
  if (!body.empty() && body[0] == '<' && (final == 'M' || final == 'm')) {  // SGR mouse
    std::vector<Param> p = Params(body.substr(1));
    if (p.size() < 3) return Parse::Invalid;
    out.push_back(InputEvent{InputEvent::Mouse, 0, 0, MouseOf(p[0].Value, p[1].Value, p[2].Value, final == 'm', true)});
    return Parse::Done;
  }
  if (privateForm) return Parse::Invalid;
  std::vector<Param> p = Params(body);
  if (p.size() >= 2 && p[1].Sub == 3) {  // a key let go (the kitty protocol's release event)
    return Parse::Invalid;
  }
  InputEvent ev{};
  std::uint8_t shift = p.size() >= 2 ? ShiftOfModifier(p[1].Value) : 0;
  bool ok = false;
  switch (final) {
    case '~':
    case '^':
    case '@':
    case '$':
      if (final == '^' || final == '@') shift |= ShiftCtrl;
      if (final == '$' || final == '@') shift |= ShiftLeft;
      if (p[0].Value == 27 && p.size() >= 3) {  // xterm modifyOtherKeys: 27 ; modifier ; character
        ok = ReportedKey(p[2].Value, shift, ev);
      } else if (p[0].Value >= KeypadFirst) {  // the kitty protocol's keypad centre: 57427 ~
        ok = ReportedKey(p[0].Value, shift, ev);
      } else {
        Named key = TildeKey(p[0].Value, family, shift);
        ok = NamedKey(key, shift, ev);
      }
      break;
    case 'u':  // character ; modifier
      ok = ReportedKey(p[0].Value, shift, ev);
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift-arrows
      ok = NamedKey(LetterKey(static_cast<char>(final - 32)), static_cast<std::uint8_t>(shift | ShiftLeft), ev);
      break;
    case 'Z': ok = NamedKey(Named::BackTab, static_cast<std::uint8_t>(shift | ShiftLeft), ev); break;
    default: ok = NamedKey(LetterKey(final), shift, ev); break;
  }
  if (!ok) return Parse::Invalid;
  out.push_back(ev);
  return Parse::Done;
}

Parse ParseSs3(std::string_view s, TerminalFamily family, std::vector<InputEvent>& out, std::size_t& used) {
  if (s.size() < 3) return Parse::Incomplete;
  std::size_t i = 2;
  std::uint8_t shift = 0;
  if (IsDigit(s[2])) {  // older xterm: ESC O 5 P for Ctrl-F1
    if (s.size() < 4) return Parse::Incomplete;
    shift = ShiftOfModifier(s[2] - '0');
    i = 3;
  }
  used = i + 1;
  InputEvent ev{};
  if (!Ss3Key(s[i], shift, family, ev)) return Parse::Invalid;
  out.push_back(ev);
  return Parse::Done;
}

// UTF-8 character at the start of s; its length in used, 0 when incomplete.
Parse ParseUtf8(std::string_view s, char32_t& ch, std::size_t& used) {
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (len == 0) {
    used = 1;
    return Parse::Invalid;
  }
  if (s.size() < len) {
    for (std::size_t k = 1; k < s.size(); ++k)
      if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) {
        used = k;
        return Parse::Invalid;
      }
    return Parse::Incomplete;
  }
  ch = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[k]);
    if ((c & 0xC0) != 0x80) {
      used = k;
      return Parse::Invalid;
    }
    ch = ch << 6 | (c & 0x3F);
  }
  used = len;
  return Parse::Done;
}

// One key (or mouse report) at the start of s. final: no byte is waiting behind s.
Parse ParseOne(std::string_view s, const KeyDecoder& decoder, bool final, std::vector<InputEvent>& out,
               std::size_t& used) {
  TerminalFamily family = decoder.Family;
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 != static_cast<unsigned char>(Esc)) {
    if (b0 >= 0x80) {
      char32_t ch = 0;
      Parse r = ParseUtf8(s, ch, used);
      if (r != Parse::Done) return r;
      std::uint8_t code = 0;
      if (!UnicodeToCp437(ch, code)) return Parse::Invalid;
      out.push_back(KeyEvent(code, 0));  // a character the PC keyboard has no key for
      return Parse::Done;
    }
    used = 1;
    InputEvent ev{};
    if (!ByteKey(b0, ev)) return Parse::Invalid;
    out.push_back(ev);
    return Parse::Done;
  }
  if (!decoder.TermKeys.empty() && s.size() > 1) {
    Parse r = ParseTermKey(decoder.TermKeys, s, final, out, used);
    if (r != Parse::Invalid) return r;
  }
  if (s.size() == 1) {
    if (!final) return Parse::Incomplete;
    used = 1;
    out.push_back(KeyEvent(0x011B, 0));
    return Parse::Done;
  }
  char b1 = s[1];
  if (b1 == '[' || b1 == 'O') {
    Parse r = b1 == '[' ? ParseCsi(s, family, out, used) : ParseSs3(s, family, out, used);
    if (r == Parse::Incomplete && final && s.size() == 2) {  // Alt-[ or Alt-O typed
      used = 2;
      out.push_back(KeyEvent(AltCode(static_cast<std::uint8_t>(b1 == 'O' ? 'o' : '[')), ShiftAlt));
      return Parse::Done;
    }
    return r;
  }
  if (b1 == Esc) {
    // Esc before a sequence is Alt with that key (rxvt, some emulators); two Esc keys otherwise.
    if (s.size() == 2 && !final) return Parse::Incomplete;
    if (s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
      std::vector<InputEvent> inner;
      Parse r = ParseOne(s.substr(1), decoder, final, inner, used);
      if (r == Parse::Incomplete) return r;
      if (r == Parse::Done && inner.size() == 1 && inner[0].What == InputEvent::Key) {
        InputEvent ev{};
        // Re-decode with Alt for named keys; keys without an Alt form stay as they are.
        std::uint8_t shift = static_cast<std::uint8_t>(inner[0].Shift | ShiftAlt);
        ev = inner[0];
        for (std::size_t k = 0; k < NamedTable.size(); ++k) {
          const NamedCodes& c = NamedTable[k];
          if (c.Plain == inner[0].Code || c.Shift == inner[0].Code || c.Ctrl == inner[0].Code) {
            if (c.Alt != 0) ev = KeyEvent(c.Alt, shift);
            break;
          }
        }
        out.push_back(ev);
        used += 1;
        return Parse::Done;
      }
      used += 1;
      return Parse::Invalid;
    }
    used = 1;
    out.push_back(KeyEvent(0x011B, 0));
    return Parse::Done;
  }
  // Alt with an ordinary key: the terminal sends Esc before it.
  used = 2;
  auto b = static_cast<std::uint8_t>(b1);
  if (b == 0x03) return Parse::Invalid;
  std::uint8_t lower = b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + 32) : b;
  std::uint16_t code = AltCode(lower);
  if (code == 0) return Parse::Invalid;
  std::uint8_t shift = ShiftAlt;
  if (b >= 1 && b <= 26 && b != 0x09 && b != 0x0D && b != 0x08) shift |= ShiftCtrl;
  out.push_back(KeyEvent(code, shift));
  return Parse::Done;
}

void Decode(KeyDecoder& decoder, bool final, std::vector<InputEvent>& out) {
  std::string& held = decoder.Held;
  std::size_t pos = 0;
  while (pos < held.size()) {
    std::size_t used = 0;
    std::string_view rest(held.data() + pos, held.size() - pos);
    Parse r = ParseOne(rest, decoder, final, out, used);
    if (r == Parse::Incomplete) {
      if (!final) break;
      used = rest.size();  // an unfinished sequence with nothing behind it is dropped
    }
    pos += used == 0 ? 1 : used;
  }
  held.erase(0, pos);
}

}  // namespace

TerminalFamily FamilyOfTerm(std::string_view term) {
  return term == "linux" || term.substr(0, 6) == "linux-" ? TerminalFamily::Linux : TerminalFamily::Xterm;
}

std::uint16_t KeyOfCharacter(std::uint8_t ch, std::uint8_t& shift) {
  shift = 0;
  if (ch < 0x20 || ch >= 0x7F) return MakeKeyCode(0, ch);
  std::uint8_t scan = AsciiScan[ch - 0x20];
  if (scan & S) shift = ShiftLeft;
  return MakeKeyCode(static_cast<std::uint8_t>(scan & 0x7F), ch);
}

void DecodeInput(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& out) {
  decoder.Held.append(bytes);
  Decode(decoder, false, out);
}

void FlushInput(KeyDecoder& decoder, std::vector<InputEvent>& out) {
  Decode(decoder, true, out);
  decoder.Held.clear();
}

bool InputHeld(const KeyDecoder& decoder) { return !decoder.Held.empty(); }

std::size_t TermKeyCapabilityCount() { return std::size(TermKeyCaps); }
const char* TermKeyCapability(std::size_t i) { return TermKeyCaps[i].Name; }

bool AddTermKey(KeyDecoder& decoder, std::string_view cap, std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != Esc || bytes.size() > MaxSequence) return false;
  for (const TermKeyCap& c : TermKeyCaps) {
    if (cap != c.Name) continue;
    InputEvent ev{};
    if (!NamedKey(c.Key, c.Shift, ev)) return false;
    for (TermKey& k : decoder.TermKeys) {
      if (k.Bytes == bytes) return false;  // the first capability of a sequence names it
    }
    decoder.TermKeys.push_back(TermKey{std::string(bytes), ev.Code, ev.Shift});
    return true;
  }
  return false;
}
