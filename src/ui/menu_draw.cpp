// Drawing menu boxes and items, and putting back the screen under them.
#include <algorithm>

#include "platform/heap.h"
#include "platform/strings.h"
#include "ui/menu_parts.h"

namespace {

void FillRow(std::uint8_t row, std::uint8_t left, std::uint8_t right, std::uint8_t attr) {
  PutText(RepeatChar(' ', right - left + 1), row, left, attr);
}

}  // namespace

void RestoreUnderBox(MenuBox* box) {
  if (box->SavedScreen) {
    RestoreRect(box->Left, box->Top, box->Right, box->Bottom, true, box->SavedScreen);
  }
  if (box->SavedHelpRow) {
    RestoreRect(1, box->HelpRow, static_cast<std::uint8_t>(ScreenCols), box->HelpRow, true, box->SavedHelpRow);
  }
}

void DrawMenuItem(const MenuBox* box, const MenuItem* item, bool current) {
  int k = Inset(box);
  std::string label = MenuText(item->Label);
  int row, column, hotIndex;
  std::string text;
  if (box->Orientation == MenuVertical) {
    row = box->Top + item->Position;
    column = box->Left + k;
    text = k ? PadEnd(" " + label, box->Right - box->Left - 1) : PadEnd(label, box->Right - box->Left + 1);
    hotIndex = item->HotLetter + k;
  } else {
    row = box->Top + k;
    column = box->Left + item->Position;
    text = label;
    hotIndex = item->HotLetter;
  }
  if (row > ScreenRows || column > ScreenCols) return;
  if (ItemTextInForce) text = CutText(ItemTextInForce(text, item->Key));
  // Never past the last column.
  if (static_cast<int>(text.size()) > ScreenCols + 1 - column) text.resize(ScreenCols + 1 - column);
  auto r = static_cast<std::uint8_t>(row);
  auto c = static_cast<std::uint8_t>(column);

  if (current) {
    PutText(text, r, c, box->Colours.Selected);
    PlaceCursor(c, r);
    if (box->HelpRow != 0) {
      PutText(CutText(PadEnd(MenuText(item->Help), ScreenCols), ScreenCols), box->HelpRow, 1, box->Colours.Help);
    }
  } else if (item->HotLetter == 0 || hotIndex > static_cast<int>(text.size())) {
    PutText(text, r, c, box->Colours.Body);
  } else {
    PutText(std::string_view(text).substr(0, hotIndex - 1), r, c, box->Colours.Body);
    PutText(std::string_view(text).substr(hotIndex - 1, 1), r, static_cast<std::uint8_t>(c + hotIndex - 1),
            box->Colours.HotLetter);
    PutText(std::string_view(text).substr(hotIndex), r, static_cast<std::uint8_t>(c + hotIndex), box->Colours.Body);
  }
}

void DrawMenuBox(MenuBox* box) {
  ClampBox(box);
  if (!SaveRect(box->Left, box->Top, box->Right, box->Bottom, true, box->SavedScreen)) {
    MenuFailure = true;
    return;
  }
  for (int row = box->Top; row <= box->Bottom; ++row) {
    FillRow(static_cast<std::uint8_t>(row), box->Left, box->Right, box->Colours.Body);
  }
  if (box->HelpRow != 0) {
    auto last = static_cast<std::uint8_t>(ScreenCols);
    if (!SaveRect(1, box->HelpRow, last, box->HelpRow, true, box->SavedHelpRow)) {
      MenuFailure = true;
      return;
    }
    FillRow(box->HelpRow, 1, last, box->Colours.Help);
  }
  if (!box->Unframed) {
    // The box's frames are its own: windows made later copy the current set, so it comes back.
    FrameSet previous = CurrentFrameSet;
    SelectFrameSet(box->Frames);
    DrawFrame(box->Left, box->Top, box->Right, box->Bottom, box->Colours.Frame, box->Colours.Title, "");
    SelectFrameSet(previous);
    std::string title = MenuText(box->Title);
    if (!title.empty()) {
      int width = box->Right - box->Left + 1;
      int length = static_cast<int>(title.size());
      if (length <= width) {
        PutText(title, box->Top, static_cast<std::uint8_t>(box->Left + (width - length) / 2), box->Colours.Title);
      } else {
        PutText(std::string_view(title).substr(0, width), box->Top, box->Left, box->Colours.Title);
      }
    }
  }
  for (const MenuItem* item = box->FirstItem; item; item = item->Next) {
    DrawMenuItem(box, item, item == box->CurrentItem);
  }
}
