// The PC keyboard's codes: BIOS scan codes, the menus' one-byte codes and the shift byte. A
// header of its own so that the key decoder, which makes these codes from terminal bytes, and
// the keyboard, which takes the decoder's events, need not include each other.
#pragma once

#include <cstdint>

// Scan codes of the PC keyboard BIOS (interrupt 16h, standard function).
// clang-format off
enum ScanCode : std::uint8_t {
    ScanEsc = 0x01, ScanBackspace = 0x0E, ScanTab = 0x0F, ScanEnter = 0x1C, ScanSpace = 0x39,
    ScanSlash = 0x35, ScanGreyStar = 0x37, ScanGreyMinus = 0x4A, ScanGreyPlus = 0x4E,
    ScanF1 = 0x3B, ScanF2, ScanF3, ScanF4, ScanF5, ScanF6, ScanF7, ScanF8, ScanF9, ScanF10,
    ScanHome = 0x47, ScanUp = 0x48, ScanPgUp = 0x49, ScanLeft = 0x4B, ScanCentre = 0x4C,
    ScanRight = 0x4D, ScanEnd = 0x4F, ScanDown = 0x50, ScanPgDn = 0x51, ScanIns = 0x52,
    ScanDel = 0x53,
    ScanShiftF1 = 0x54,  // to 0x5D
    ScanCtrlF1 = 0x5E,   // to 0x67
    ScanAltF1 = 0x68,    // to 0x71
    ScanCtrlLeft = 0x73, ScanCtrlRight = 0x74, ScanCtrlEnd = 0x75, ScanCtrlPgDn = 0x76,
    ScanCtrlHome = 0x77,
    ScanAlt1 = 0x78,     // to Alt-9 0x80, Alt-0 0x81, Alt-minus 0x82, Alt-equals 0x83
    ScanCtrlPgUp = 0x84,
    ScanF11 = 0x85, ScanF12 = 0x86, ScanShiftF11 = 0x87, ScanShiftF12 = 0x88,
    ScanCtrlF11 = 0x89, ScanCtrlF12 = 0x8A, ScanAltF11 = 0x8B, ScanAltF12 = 0x8C,
    ScanCtrlUp = 0x8D, ScanCtrlDown = 0x91, ScanCtrlIns = 0x92, ScanCtrlDel = 0x93,
    // Letter keys (their Alt and Ctrl forms carry these scan codes too).
    ScanQ = 0x10, ScanW, ScanE, ScanR, ScanT, ScanY, ScanU, ScanI, ScanO, ScanP,
    ScanA = 0x1E, ScanS, ScanD, ScanF, ScanG, ScanH, ScanJ, ScanK, ScanL,
    ScanZ = 0x2C, ScanX, ScanC, ScanV, ScanB, ScanN, ScanM,
};
// clang-format on

// One-byte key codes of the menus: the character of an ordinary key, 128 + scan code otherwise.
// clang-format off
enum MenuKey : std::uint8_t {
    KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyEsc = 27, KeySpace = 32,
    KeyCtrlBackspace = 127,
    KeyF1 = 128 + ScanF1, KeyF10 = 128 + ScanF10,
    KeyHome = 199, KeyUp = 200, KeyPgUp = 201, KeyLeft = 203, KeyRight = 205, KeyEnd = 207,
    KeyDown = 208, KeyPgDn = 209, KeyIns = 210, KeyDel = 211,
    KeyAltX = 173,
    KeyCtrlLeft = 243, KeyCtrlRight = 244, KeyCtrlEnd = 245, KeyCtrlHome = 247,
};
// clang-format on

// Shift byte (BIOS data 0040:0017).
constexpr std::uint8_t ShiftRight = 0x01;
constexpr std::uint8_t ShiftLeft = 0x02;
constexpr std::uint8_t ShiftCtrl = 0x04;
constexpr std::uint8_t ShiftAlt = 0x08;

constexpr std::uint16_t MakeKeyCode(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}
constexpr std::uint16_t CtrlBreakCode = 0x0000;
