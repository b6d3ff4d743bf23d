// The number entry and the single-key prompts, built on the line editor.
#include <cstdint>
#include <limits>

#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/line_editor.h"

namespace {

constexpr std::string_view InvalidNumberMessage = "Invalid number. Press any key...";

// Gives -1 for anything but a hexadecimal digit. ParseNumber also refuses digits not below its
// base, so A, worth 10, fails in a decimal number.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

// Accepts an optional sign, an optional $ for hexadecimal, then digits and nothing else, not even
// spaces: "-$10" gives -16. The value is written only on success.
bool ParseNumber(std::string_view text, std::int32_t minimum, std::int32_t maximum, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Refuses empty text and a lone sign or $.
  if (i == text.size()) return false;
  // The magnitude may reach 2^31 for a negative number.
  const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * base + digit;
    // Checking after each digit keeps the magnitude at or below 2^31, so the next multiplication
    // cannot overflow 64 bits.
    if (magnitude > limit) return false;
  }
  std::int64_t number = negative ? -magnitude : magnitude;
  // Two zero limits mean no range check, so a range of exactly 0 to 0 cannot be asked for.
  if ((minimum != 0 || maximum != 0) && (number < minimum || number > maximum)) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

void EditNumber(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t width,
                std::uint8_t promptAttr, std::uint8_t fieldAttr, std::int32_t minimum, std::int32_t maximum,
                bool& cancelled, std::int32_t& value) {
  // Set once before the loop, so after a refusal the user goes on from the rejected text. The
  // caller's value changes only when a number is accepted.
  std::string text = NumToText(value);
  bool trim = EditorOptions.TrimResult;
  // ParseNumber takes no spaces, so the result must come trimmed. The option is shared with other
  // users of the editor and is put back after the loop.
  EditorOptions.TrimResult = true;
  while (true) {
    // The field attribute twice: no control character can be typed.
    EditLine(prompt, row, column, width, promptAttr, fieldAttr, fieldAttr, cancelled, text);
    if (cancelled) {
      // Paints the unchanged value over whatever was typed, padded to clear the whole field.
      PutText(PadEnd(NumToText(value), width), row, static_cast<std::uint8_t>(column + prompt.size()), fieldAttr);
      break;
    }
    std::int32_t number = 0;
    if (ParseNumber(text, minimum, maximum, number)) {
      value = number;
      break;
    }
    int room = static_cast<int>(prompt.size()) + width + 1;
    // The message has 32 characters and needs a spare column. A prompt of 20 and a field of 12
    // give 33 and show it; 10 and 11 give 22 and ring the bell.
    if (room >= 33) {
      PutText(PadEnd(InvalidNumberMessage, room), row, column, fieldAttr);
      ReadKeyCode();
    } else {
      WriteConsoleChar(7);  // no room for the message: the bell
    }
  }
  EditorOptions.TrimResult = trim;
}

// Waits until a key of the set is typed. Letters are raised to upper case before the test, so the
// set must hold capitals.
void AskKey(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t attr, const KeySet& allowed,
            std::uint8_t& key) {
  CursorKept cursor;
  BreakCheckOff breakOff;
  PutText(std::string(prompt) + " ", row, column, attr);
  // The column of the blank written after the prompt: a prompt of 5 characters at column 1 puts
  // the answer in column 6.
  auto answerColumn = static_cast<std::uint8_t>(column + prompt.size());
  if (EditorOptions.HideCursor) {
    UseNoCursor();
  } else {
    UseLineCursor();
    PlaceCursor(answerColumn, row);
  }
  std::uint8_t ch = 0;
  while (true) {
    std::uint16_t code = ReadEditorKey();
    auto low = static_cast<std::uint8_t>(code & 0xFF);
    if (low == 0) {
      // Keys without a character code fold into two values, 128 for a high byte of 128 or more and
      // 0 for the rest, so a set can admit them only as groups.
      ch = (code >> 8) >= 128 ? 128 : 0;
    } else {
      ch = (low >= 'a' && low <= 'z') ? static_cast<std::uint8_t>(low - 'a' + 'A') : low;
      if (EditorOptions.Echo && allowed.test(ch)) {
        PutText(std::string(1, static_cast<char>(ch)), row, answerColumn, attr);
      }
    }
    if (allowed.test(ch)) break;
  }
  key = ch;
}

bool AskYesNo(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t attr, char defaultAnswer,
              std::uint8_t& escape) {
  bool echo = EditorOptions.Echo;
  // Echo is off during AskKey because Enter must first be turned into the default letter; the
  // answer is drawn here afterwards.
  EditorOptions.Echo = false;
  char given = defaultAnswer;
  char upper = (given >= 'a' && given <= 'z') ? static_cast<char>(given - 'a' + 'A') : given;
  std::string shown(prompt);
  std::uint8_t answer = 0;
  // Enter is allowed only when the default is a real Y or N. The prompt shows the default in the
  // case given, while the upper-case form decides.
  if (upper == 'Y' || upper == 'N') {
    shown += std::string(" [") + given + "] ";
    AskKey(shown, row, column, attr, MakeKeySet({KeyEnter, KeyEsc, 'N', 'Y'}), answer);
    if (answer == KeyEnter) answer = static_cast<std::uint8_t>(upper);
  } else {
    AskKey(shown, row, column, attr, MakeKeySet({KeyEsc, 'N', 'Y'}), answer);
  }
  EditorOptions.Echo = echo;
  if (echo) {
    PutText(std::string(1, static_cast<char>(answer)), row, static_cast<std::uint8_t>(column + shown.size()), attr);
  }
  // Esc counts as No. The escape argument is written only in this case, so the caller must clear
  // it beforehand.
  if (answer == KeyEsc) {
    answer = 'N';
    escape = 27;
  }
  return answer == 'Y';
}
