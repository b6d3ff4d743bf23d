#include "ui/edit_buffer.h"

#include <algorithm>

#include "platform/strings.h"

namespace {

bool IsBlank(const std::string& text, int index) {  // index 1-based, within the text
  return text[index - 1] == ' ';
}

}  // namespace

EditBuffer StartEdit(std::string_view text, int maxLength, int width, bool cursorAtEnd, bool insert) {
  EditBuffer buffer;
  buffer.Given = CutText(text, static_cast<std::size_t>(maxLength));
  buffer.MaxLength = maxLength;
  buffer.Width = width;
  buffer.Insert = insert;
  buffer.CursorAtEnd = cursorAtEnd;
  StartOver(buffer);
  return buffer;
}

void StartOver(EditBuffer& buffer) {
  buffer.Text = buffer.Given;
  buffer.Cursor = buffer.CursorAtEnd ? static_cast<int>(buffer.Text.size()) + 1 : 1;
}

void ScrollToCursor(EditBuffer& b) {
  if (b.Cursor > b.MaxLength) b.Cursor = b.MaxLength + 1;
  if (b.Cursor > b.Offset + b.Width + 1)
    b.Offset = b.Cursor - (b.Width + 1);
  else if (b.Offset + 1 > b.Cursor)
    b.Offset = b.Cursor - 1;
}

EditOutcome ApplyEdit(EditBuffer& b, EditorCommand command, char ch) {
  std::string& work = b.Text;
  int& cursor = b.Cursor;
  const int length = static_cast<int>(work.size());
  switch (command) {
    case EditType:
      if (!b.Insert) {
        if (cursor <= b.MaxLength) {
          if (cursor <= length)
            work[cursor - 1] = ch;
          else
            work.push_back(ch);
          ++cursor;
        }
      } else if (length < b.MaxLength) {
        work.insert(work.begin() + (cursor - 1), ch);
        ++cursor;
      }
      break;
    case EditAccept: return EditOutcome::Accepted;
    case EditCancel: StartOver(b); return EditOutcome::Cancelled;
    case EditRestore: StartOver(b); break;
    case EditHome: cursor = 1; break;
    case EditEnd: cursor = length + 1; break;
    case EditLeft:
      if (cursor > 1) --cursor;
      break;
    case EditRight:
      if (cursor <= length) ++cursor;
      break;
    case EditWordLeft:
      // To the first character of the word on or before the cursor.
      if (cursor > 1) {
        --cursor;
        while (cursor >= 1 && (cursor > length || IsBlank(work, cursor))) --cursor;
        while (cursor >= 1 && !IsBlank(work, cursor)) --cursor;
        ++cursor;
      }
      break;
    case EditWordRight:
      // To the first character of the next word, or after the end.
      if (cursor <= length) {
        ++cursor;
        while (cursor <= length && !IsBlank(work, cursor)) ++cursor;
        while (cursor <= length && IsBlank(work, cursor)) ++cursor;
      }
      break;
    case EditDeleteLeft:
      if (cursor > 1) {
        --cursor;
        work.erase(static_cast<std::size_t>(cursor - 1), 1);
        if (b.Offset > 0 && b.Offset + b.Width >= static_cast<int>(work.size())) --b.Offset;
      }
      break;
    case EditDeleteAtCursor:
      if (cursor <= length) work.erase(static_cast<std::size_t>(cursor - 1), 1);
      break;
    case EditDeleteToEnd: work.resize(static_cast<std::size_t>(std::min(cursor - 1, length))); break;
    case EditDeleteToStart:
      work.erase(0, static_cast<std::size_t>(std::min(cursor - 1, length)));
      cursor = 1;
      break;
    case EditDeleteAll:
      work.clear();
      cursor = 1;
      break;
    case EditDeleteWordRight:
      if (cursor <= length) {
        int end = cursor;
        if (!IsBlank(work, end)) {
          while (end <= length && !IsBlank(work, end)) ++end;
        }
        while (end <= length && IsBlank(work, end)) ++end;
        work.erase(static_cast<std::size_t>(cursor - 1), static_cast<std::size_t>(end - cursor));
      }
      break;
    case EditToggleInsert: b.Insert = !b.Insert; break;
    case EditNothing:
    case EditLiteral: break;
  }
  return EditOutcome::GoOn;
}
