// The line editor's text, cursor and scroll offset, and what each editing command does to
// them: no keys, no screen, so every command can be tried on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum EditorCommand : std::uint8_t {
  EditNothing = 0,
  EditType = 1,
  EditLiteral = 2,  // the next key is typed as it is
  EditAccept = 3,
  EditCancel = 4,
  EditRestore = 5,  // back to the text given on entry
  EditHome = 6,
  EditEnd = 7,
  EditLeft = 8,
  EditRight = 9,
  EditWordLeft = 10,
  EditWordRight = 11,
  EditDeleteLeft = 12,
  EditDeleteAtCursor = 13,
  EditDeleteToEnd = 14,
  EditDeleteToStart = 15,
  EditDeleteAll = 16,
  EditDeleteWordRight = 17,
  EditToggleInsert = 18,
};

struct EditBuffer {
  std::string Given;  // the text on entry, cut to MaxLength: what Restore and Cancel go back to
  std::string Text;
  int Cursor = 1;  // 1-based; Text.size() + 1 is after the end
  int Offset = 0;  // characters scrolled off the field's left end
  int MaxLength = 0;
  int Width = 0;  // the field's width on the screen
  bool Insert = false;
  bool CursorAtEnd = false;  // Restore and Cancel put the cursor after the text
};

// A buffer on text (cut to maxLength) shown in a field of width columns.
EditBuffer StartEdit(std::string_view text, int maxLength, int width, bool cursorAtEnd, bool insert);
// Back to the text given on entry.
void StartOver(EditBuffer& buffer);
// Keeps the cursor within the length and the field, scrolling the offset.
void ScrollToCursor(EditBuffer& buffer);

enum class EditOutcome : std::uint8_t { GoOn, Accepted, Cancelled };
// Carries out one command; ch is the character EditType types.
EditOutcome ApplyEdit(EditBuffer& buffer, EditorCommand command, char ch);
