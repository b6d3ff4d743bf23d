// Code page 437, the PC's character set, as Unicode: every one of the 256 codes, the control
// codes included as the glyphs the PC shows for them in video memory.
#pragma once

#include <cstdint>
#include <string>

extern const char32_t Cp437ToUnicode[256];

// The CP437 code of a Unicode character; false when the set has none.
bool UnicodeToCp437(char32_t ch, std::uint8_t& code);

void AppendUtf8(std::string& out, char32_t ch);

// Box-drawing codes (B3h-DAh) as the lines they join: bit 0 up, 1 down, 2 left, 3 right.
// 0 for every other code. Used where the terminal can draw only single lines.
std::uint8_t BoxDirections(std::uint8_t code);
