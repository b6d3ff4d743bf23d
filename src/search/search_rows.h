// The progress rows of the " File Search " dialog. While a search runs the dialog is the top
// window, so its inside is the text window: rows and columns here are relative to it, and the
// key prompts are placed from the text window's corner.
#pragma once

#include <cstdint>
#include <string_view>

constexpr std::uint8_t SearchQuestionRow = 2;  // the questions and the name field
constexpr std::uint8_t SearchDriveRow = 4;     // "Searching drive ...", "Found ..."
constexpr std::uint8_t SearchPlaceRow = 6;     // the directory searched, the hit's panel line
constexpr std::uint8_t SearchFileRow = 8;      // the archive read, the questions at a hit
constexpr std::uint8_t SearchTextColumn = 2;

// The dialog colour: ColourAttrs position 22.
std::uint8_t SearchTextAttr();

// Writes blanks blanks at the row's text column, then the text over them (cut at the
// window's right edge).
void ShowSearchRow(std::uint8_t row, int blanks, std::string_view text = {});

// Writes the prompt on the row and waits for Y, N, Space or Esc (letters in either case);
// the answer upper-cased (27 for Esc).
std::uint8_t AskSearchKey(std::uint8_t row, std::string_view prompt);
