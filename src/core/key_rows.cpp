/*
 * Finds the table row that a pressed key runs in the present state of the main window. FindKeyRow
 * reads the key's shift once, matches it against each row's form with Takes and checks the row's
 * needs with NeedsMet. The table is bound with BindKeyRows as a span, so the rows themselves must
 * outlive its use.
 */
#include "core/key_rows.h"

#include "platform/screen/key_codes.h"

namespace {

std::span<const KeyRow> BoundRows;

bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

namespace {

// A key press with its shift read once, for the scan over the rows.
struct Press {
  std::uint8_t Scan, Char;
  bool Ctrl, Alt;
};
Press PressOf(const LoopKey& key) {
  return {key.Scan, key.Char, (key.Shift & ShiftCtrl) != 0, (key.Shift & ShiftAlt) != 0};
}

inline bool Takes(const KeyForm& form, const Press& key) {
  // Zero in Scan or Char matches anything, so this form, which has both at zero, must be decided
  // first.
  if (form.LetterOrDigit) return IsLetterOrDigit(key.Char) && !key.Ctrl && !key.Alt;
  if (form.Scan != 0 && form.Scan != key.Scan) return false;
  if (form.Char != 0 && form.Char != key.Char) return false;
  switch (form.Shift) {
    case KeyShift::Ctrl: return key.Ctrl;
    case KeyShift::Alt: return key.Alt && !key.Ctrl;
    case KeyShift::None: return (!key.Ctrl && !key.Alt) || form.Scan >= ScanF1;
    case KeyShift::Any: return true;
  }
  return false;
}

}  // namespace

bool KeyTakes(const KeyForm& form, const LoopKey& key) { return Takes(form, PressOf(key)); }

bool NeedsMet(const KeyNeeds& needs, const KeyState& state) {
  if (!(needs.Places & state.Place) || !(needs.Cursor & state.Cursor)) return false;
  if ((needs.Also & ArchiveNamed) && !state.ArchiveName) return false;
  if ((needs.Also & TagsPresent) && !state.Tags) return false;
  // Met by an archive name, by the cursor on an archive or by tags.
  if ((needs.Also & ArchiveOrTags) && !state.ArchiveName && state.Cursor != OnArchive && !state.Tags) return false;
  return true;
}

const KeyRow* FindKeyRow(std::span<const KeyRow> rows, const LoopKey& key, const KeyState& given,
                         void (*measureCursor)(KeyState& state)) {
  const Press press = PressOf(key);
  KeyState state = given;
  // What is under the cursor is looked at only for a row that asks.
  auto fits = [&](const KeyNeeds& needs) {
    // Runs at most once per search, as the pointer is then cleared. Until then the given Cursor is
    // tested, so it needs a bit set even for AnyCursor.
    if (measureCursor && (needs.Cursor != AnyCursor || (needs.Also & (ArchiveNamed | ArchiveOrTags)))) {
      measureCursor(state);
      measureCursor = nullptr;
    }
    return NeedsMet(needs, state);
  };
  std::size_t i = 0;
  // Early rows must lead the table: this scan stops at the first row that is not early.
  for (; i < rows.size() && rows[i].Early; ++i)
    if (Takes(rows[i].Key, press) && fits(rows[i].Needs)) return &rows[i];
  // Most rows are another scan code's: they are passed over before the whole form is read.
  for (; i < rows.size(); ++i) {
    const KeyForm& form = rows[i].Key;
    if ((form.Scan == 0 || form.Scan == press.Scan) && Takes(form, press)) break;
  }
  if (i == rows.size()) return nullptr;
  // The first match fixes the form. Later rows with a different form are not tried, even if they
  // would take the key.
  const KeyForm form = rows[i].Key;
  for (; i < rows.size(); ++i)
    if (rows[i].Key == form && fits(rows[i].Needs)) return &rows[i];
  return nullptr;
}

std::span<const KeyRow> KeyRows() { return BoundRows; }
void BindKeyRows(std::span<const KeyRow> rows) { BoundRows = rows; }
