#include "search/search_dialog.h"

#include <string>

#include "archive/member_table.h"
#include "dialogs/dialog_frame.h"
#include "platform/screen/keyboard.h"
#include "search/file_search.h"
#include "search/search_rows.h"
#include "ui/line_editor.h"

namespace {

constexpr std::uint8_t DialogAttrs = 22;  // text, frame, title
// A member's stored name may be long: the field takes as much as a member can be addressed by,
// scrolling within the columns the dialog has after the prompt.
constexpr std::uint16_t NameFieldLength = MaxStoredName;
constexpr std::uint8_t NameFieldWidth = 44;
constexpr int RowBlanks = 43;

}  // namespace

bool FileSearchDialog() {
  DialogBox box;
  if (!OpenDialog(box, 10, 6, 70, 16, DialogAttrs, " File Search ")) return false;
  const std::uint8_t answer =
      AskSearchKey(SearchQuestionRow, "Search inside " + ArchiveKindWord() + " files (Y/n/ESC))? ");
  ShowSearchRow(SearchQuestionRow, RowBlanks);
  bool found = false;
  if (answer != KeyEsc) {
    std::string name;
    bool cancelled = false;
    const std::uint8_t widthBefore = EditorOptions.FieldWidthLimit;
    EditorOptions.FieldWidthLimit = NameFieldWidth;
    EditLine("Target file: ", box.Row(SearchQuestionRow), box.Column(SearchTextColumn), NameFieldLength, box.TextAttr,
             DialogFieldAttr(), DialogFieldAttr(), cancelled, name);
    EditorOptions.FieldWidthLimit = widthBefore;
    if (!cancelled && !name.empty()) {
      found = answer == 'N' ? SearchFiles(name) : SearchArchives(name);
      if (!found) {
        ShowSearchRow(SearchFileRow, RowBlanks, "Sorry, file not found.  Any key continues..");
        ReadKeyCode();
      }
    }
  }
  CloseDialog(box);
  return found;
}
