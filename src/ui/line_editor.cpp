// The line editor: one field, WordStar control keys and the PC cursor keys.
#include "ui/line_editor.h"

#include <algorithm>
#include <array>

#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

LineEditorOptions EditorOptions;
EditorKeyMapFunc EditorKeyMap = StandardEditorKeyMap;
std::uint16_t LastKey = 0;

namespace {

constexpr std::array<EditorCommand, 32> ControlKeyCommands = [] {
  std::array<EditorCommand, 32> table{};
  table[1] = EditWordLeft;          // Ctrl-A
  table[4] = EditRight;             // Ctrl-D
  table[6] = EditWordRight;         // Ctrl-F
  table[7] = EditDeleteAtCursor;    // Ctrl-G
  table[8] = EditDeleteLeft;        // Backspace
  table[13] = EditAccept;           // Enter
  table[16] = EditLiteral;          // Ctrl-P
  table[18] = EditRestore;          // Ctrl-R
  table[19] = EditLeft;             // Ctrl-S
  table[20] = EditDeleteWordRight;  // Ctrl-T
  table[24] = EditDeleteAll;        // Ctrl-X
  table[25] = EditDeleteAll;        // Ctrl-Y
  table[27] = EditCancel;           // Esc
  return table;
}();

struct ScanCommand {
  std::uint8_t Scan;
  EditorCommand Command;
};
constexpr ScanCommand ExtendedKeyCommands[] = {
    {0, EditCancel},  // Ctrl-Break arrives as 0000h
    {ScanHome, EditHome},
    {ScanEnd, EditEnd},
    {ScanLeft, EditLeft},
    {ScanRight, EditRight},
    {ScanCtrlLeft, EditWordLeft},
    {ScanCtrlRight, EditWordRight},
    {ScanDel, EditDeleteAtCursor},
    {ScanCtrlEnd, EditDeleteToEnd},
    {ScanCtrlHome, EditDeleteToStart},
    {ScanIns, EditToggleInsert},
};

constexpr std::uint8_t CtrlQ = 17;

// The second key after Ctrl-Q, by its upper-cased character: letter or its control code.
EditorCommand CtrlQCommand(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 'S':
    case 19: return EditHome;
    case 'D':
    case 4: return EditEnd;
    case 'Y':
    case 25: return EditDeleteToEnd;
    case 'L':
    case 12: return EditRestore;
    default: return EditNothing;
  }
}

std::uint8_t UpperChar(std::uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

std::uint16_t ReadKeyForField() {
  std::uint16_t key = ReadEditorKey();
  if (EditorOptions.UpperCaseKeys) {
    key = static_cast<std::uint16_t>((key & 0xFF00) | UpperChar(static_cast<std::uint8_t>(key)));
  }
  return key;
}

// The field: width characters of the text after the offset, blanks beyond its end.
void DrawField(const std::string& text, std::uint8_t row, int fieldColumn, int width, int offset,
               std::uint8_t fieldAttr, std::uint8_t controlAttr) {
  for (int i = 0; i < width; ++i) {
    int index = offset + i;
    auto ch = static_cast<std::uint8_t>(' ');
    std::uint8_t attr = fieldAttr;
    if (index < static_cast<int>(text.size())) {
      ch = static_cast<std::uint8_t>(text[index]);
      if (EditorOptions.ShowAsterisks) {
        ch = '*';
      } else if (ch < 32) {
        ch = static_cast<std::uint8_t>(ch + 64);
        attr = controlAttr;
      }
    }
    PutText(std::string(1, static_cast<char>(ch)), row, static_cast<std::uint8_t>(fieldColumn + i), attr);
  }
}

void ShowInsertMode(bool insert) {
  if (insert)
    UseTallCursor();
  else
    UseLineCursor();
}

}  // namespace

std::uint16_t ReadEditorKey() {
  LastKey = ReadKeyCode();
  return LastKey;
}

EditorCommand StandardEditorKeyMap(std::uint16_t keyCode) {
  auto ch = static_cast<std::uint8_t>(keyCode & 0xFF);
  auto scan = static_cast<std::uint8_t>(keyCode >> 8);
  if (ch == 0) {
    for (const ScanCommand& entry : ExtendedKeyCommands) {
      if (entry.Scan == scan) return entry.Command;
    }
    return EditNothing;
  }
  if (ch == 127) return EditDeleteLeft;  // Ctrl-Backspace
  if (ch >= 32) return EditType;
  if (ch == CtrlQ) return CtrlQCommand(static_cast<std::uint8_t>(ReadEditorKey() & 0xFF));
  return ControlKeyCommands[ch];
}

void InitLineEditor() { EditorKeyMap = StandardEditorKeyMap; }

void EditLine(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint16_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t controlAttr, bool& cancelled,
              std::string& text) {
  const int maxLen = maxLength;
  const int limit = EditorOptions.FieldWidthLimit;
  const int width = (limit != 0 && limit < maxLen) ? limit : maxLen;
  CursorKept savedCursor;
  BreakCheckOff breakOff;  // Ctrl-Break only cancels the edit
  cancelled = false;

  PutText(prompt, row, column, promptAttr);
  const int fieldColumn = column + static_cast<int>(prompt.size());
  EditBuffer edit = StartEdit(text, maxLen, width, EditorOptions.CursorAtEnd, EditorOptions.StartInInsertMode);
  ShowInsertMode(edit.Insert);

  EditOutcome outcome = EditOutcome::GoOn;
  bool firstKey = true;
  while (outcome == EditOutcome::GoOn) {
    ScrollToCursor(edit);
    DrawField(edit.Text, row, fieldColumn, width, edit.Offset, fieldAttr, controlAttr);
    PlaceCursor(static_cast<std::uint8_t>(fieldColumn + edit.Cursor - 1 - edit.Offset), row);

    std::uint16_t key = ReadKeyForField();
    EditorCommand command = EditorKeyMap(key);
    auto ch = static_cast<char>(key & 0xFF);
    if (command == EditLiteral) {
      if (controlAttr == fieldAttr) {
        command = EditNothing;
      } else {
        UseBlockCursor();
        ch = static_cast<char>(ReadKeyForField() & 0xFF);
        command = EditType;
        ShowInsertMode(edit.Insert);
      }
    }
    if (firstKey && EditorOptions.ClearOnFirstKey && command == EditType) ApplyEdit(edit, EditDeleteAll, 0);
    firstKey = false;

    outcome = ApplyEdit(edit, command, ch);
    if (command == EditToggleInsert) ShowInsertMode(edit.Insert);
  }
  cancelled = outcome == EditOutcome::Cancelled;
  ScrollToCursor(edit);
  DrawField(edit.Text, row, fieldColumn, width, edit.Offset, fieldAttr, controlAttr);
  const std::string& work = edit.Text;
  text = EditorOptions.TrimResult ? Trim(work) : work;
}
