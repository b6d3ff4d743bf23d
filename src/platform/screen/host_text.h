// Host text: a text of the host, UTF-8 (a file's own name), shown in a run of cells of one row.
//
// The cells hold its code page 437 form: each character the code page has as its code, any
// other as "?" (a wide character as "?" and a blank, since it takes two cells). So whatever
// reads, saves or restores video memory sees plain cells, and a terminal without UTF-8 shows
// that form. A presenter that shows UTF-8 shows the text's own characters in those cells for
// as long as they hold exactly what was written there: a window opened over them hides them,
// and closing it (which puts the cells back) brings them back.
//
// Control characters and the characters that reorder text are never shown as they are: they
// are "?" for every presenter, so that no name can move the cursor or disguise itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen.h"

// The cut mark: the last cell of a text that did not fit (CP437 AFh, "»").
constexpr char HostTextCutMark = static_cast<char>(0xAF);

// Writes the text from (row, column) into at most width cells in attr; a text wider than that
// shows what fits of it in width - 1 cells and the cut mark. Returns the cells written.
int PutHostText(std::string_view utf8, std::uint8_t row, std::uint8_t column, int width, std::uint8_t attr);

// The cells the text takes, and its code page 437 form (both as PutHostText has them).
int HostTextWidth(std::string_view utf8);
std::string HostTextCp437(std::string_view utf8);

// What a UTF-8 presenter shows in each of the count cells from VideoRam's start instead of its
// code: glyphs[i] empty where the cell shows its own code; otherwise the UTF-8 of the host
// character, or HostTextRightHalf for the second cell of a wide one (nothing to draw there).
void HostTextGlyphs(const ScreenCell* cells, std::size_t count, std::vector<std::string>& glyphs);
// False while no host text is kept: every cell then shows its own code, and a presenter need
// look at no glyph.
bool HostTextsPresent();
inline const std::string HostTextRightHalf(1, '\0');

// Forgets every host text (a new screen).
void ClearHostTexts();
// The cells of the rectangle (1-based, inclusive) moved by moved rows (negative: up): the host
// texts in it move with them, and those moved out of it or cut by its sides are forgotten.
void ScrollHostTexts(int left, int top, int right, int bottom, int moved);
