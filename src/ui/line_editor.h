// The line editor and the prompts: every text the user types is typed into one-line fields of
// this module. Positions are absolute screen rows and columns; callers compute them from their
// dialog windows. Each call is modal and leaves the cursor and BreakCheck as it found them;
// what it drew stays on the screen for the caller's window to put away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "ui/edit_buffer.h"
#include "ui/key_set.h"

// Module switches read by every call.
struct LineEditorOptions {
  bool UpperCaseKeys = false;        // typed characters are upper-cased before they are read
  bool CursorAtEnd = true;           // editing starts after the last character, else on the first
  bool TrimResult = true;            // leading and trailing blanks leave the result
  bool StartInInsertMode = true;     // else overwrite mode
  bool Echo = false;                 // AskKey writes the accepted key after the prompt
  bool HideCursor = false;           // AskKey hides the cursor instead of showing it
  std::uint8_t FieldWidthLimit = 0;  // visible columns when smaller than the maximum; 0 none
  bool ClearOnFirstKey = true;       // a character typed first replaces the old text
  bool ShowAsterisks = false;        // every character of the field is shown as '*' (passwords)
};
extern LineEditorOptions EditorOptions;

// Turns a 16-bit key code (scan high, character low) into a command; may read further keys
// with ReadEditorKey (Ctrl-Q prefix).
using EditorKeyMapFunc = EditorCommand (*)(std::uint16_t keyCode);
extern EditorKeyMapFunc EditorKeyMap;
// The WordStar control keys and the PC cursor keys.
EditorCommand StandardEditorKeyMap(std::uint16_t keyCode);
// ReadKeyCode, remembered in LastKey.
std::uint16_t ReadEditorKey();
extern std::uint16_t LastKey;

// Start-up: installs the standard key mapping.
void InitLineEditor();

// Writes the prompt at (row, column) and edits text in the field right after it, at most
// maxLength characters (a field wider than the screen scrolls: FieldWidthLimit). Characters below 32 show as the letter 64 higher in controlAttr; when
// controlAttr equals fieldAttr, Ctrl-P is ignored, so none can be typed. Enter: cancelled is
// false and text the result; Esc or Ctrl-Break: cancelled is true and text the one given.
void EditLine(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint16_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t controlAttr, bool& cancelled,
              std::string& text);
template <std::size_t N>
void EditLine(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t controlAttr, bool& cancelled,
              PString<N>& text) {
  std::string value = text.Str();
  EditLine(prompt, row, column, maxLength, promptAttr, fieldAttr, controlAttr, cancelled, value);
  text = value;
}

// A signed 32-bit number in a field of width characters: decimal with an optional sign, or $
// and hexadecimal digits. Unless minimum and maximum are both 0, the number must lie between
// them. An invalid entry is answered by a message (or the bell where there is no room for it)
// and edited again. On cancel value keeps what it held.
void EditNumber(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t width,
                std::uint8_t promptAttr, std::uint8_t fieldAttr, std::int32_t minimum, std::int32_t maximum,
                bool& cancelled, std::int32_t& value);
// The number a field holds under EditNumber's rules; false when it is not one.
bool ParseNumber(std::string_view text, std::int32_t minimum, std::int32_t maximum, std::int32_t& value);

// Writes the prompt and a blank, then waits for a key whose upper-cased character is in
// allowed and stores that character (an extended key counts as 0, or 128 for scan codes 128
// and above).
void AskKey(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t attr, const KeySet& allowed,
            std::uint8_t& key);
// True for Y. With a default of Y or N the prompt gains " [d] " and Enter answers the default;
// otherwise only Y, N and Esc are taken. Esc answers N and sets escape to 27 (else untouched).
bool AskYesNo(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t attr, char defaultAnswer,
              std::uint8_t& escape);
