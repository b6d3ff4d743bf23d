#include "core/key_rows.h"

#include "platform/screen/keyboard.h"

namespace {

std::span<const KeyRow> BoundRows;

bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool KeyTakes(const KeyForm& form, const LoopKey& key) {
  const bool ctrl = key.Shift & ShiftCtrl, alt = key.Shift & ShiftAlt;
  if (form.LetterOrDigit) return IsLetterOrDigit(key.Char) && !ctrl && !alt;
  if (form.Scan != 0 && form.Scan != key.Scan) return false;
  if (form.Char != 0 && form.Char != key.Char) return false;
  switch (form.Shift) {
    case KeyShift::Ctrl: return ctrl;
    case KeyShift::Alt: return alt && !ctrl;
    case KeyShift::None: return (!ctrl && !alt) || form.Scan >= ScanF1;
    case KeyShift::Any: return true;
  }
  return false;
}

bool NeedsMet(const KeyNeeds& needs, const KeyState& state) {
  if (!(needs.Places & state.Place) || !(needs.Cursor & state.Cursor)) return false;
  if ((needs.Also & ArchiveNamed) && !state.ArchiveName) return false;
  if ((needs.Also & TagsPresent) && !state.Tags) return false;
  if ((needs.Also & ArchiveOrTags) && !state.ArchiveName && !state.Tags) return false;
  return true;
}

const KeyRow* FindKeyRow(std::span<const KeyRow> rows, const LoopKey& key, const KeyState& state) {
  for (const KeyRow& row : rows)
    if (row.Early && KeyTakes(row.Key, key) && NeedsMet(row.Needs, state)) return &row;
  const KeyRow* first = nullptr;
  for (const KeyRow& row : rows) {
    if (row.Early) continue;
    if (!first) {
      if (!KeyTakes(row.Key, key)) continue;
      first = &row;
    } else if (!(row.Key == first->Key)) {
      continue;
    }
    if (NeedsMet(row.Needs, state)) return &row;
  }
  return nullptr;
}

std::span<const KeyRow> KeyRows() { return BoundRows; }
void BindKeyRows(std::span<const KeyRow> rows) { BoundRows = rows; }
