// Building, resetting and disposing of pop-up menus; the module's state and allocation.
#include <algorithm>

#include "platform/heap.h"
#include "platform/strings.h"
#include "ui/menu_parts.h"

bool MenuFailure = false;
PopupMenu* MenuUnderConstruction = nullptr;
ItemTextFunc ItemTextInForce = nullptr;

void InitMenus() {
  MenuFailure = false;
  MenuUnderConstruction = nullptr;
  ItemTextInForce = nullptr;
}

bool MenuFailed() { return MenuFailure; }

void* MenuGetMem(std::uint32_t size) {
  if (MaxAvail() < size) {
    MenuFailure = true;
    return nullptr;
  }
  void* block = GetMem(size);
  if (!block) MenuFailure = true;
  return block;
}

std::uint8_t* MenuHeapString(std::string_view text) {
  std::uint8_t* copy = HeapString(CutText(text));
  if (!copy) MenuFailure = true;
  return copy;
}

std::string MenuText(const std::uint8_t* heapString) { return HeapStringText(heapString); }

void ClampBox(MenuBox* box) {
  box->Right = static_cast<std::uint8_t>(std::min<int>(box->Right, ScreenCols));
  box->Bottom = static_cast<std::uint8_t>(std::min<int>(box->Bottom, ScreenRows));
}

bool PushOpenBox(PopupMenu* menu, MenuBox* box) {
  auto* cell = MenuNew<MenuBoxCell>();
  if (!cell) return false;
  cell->Box = box;
  cell->Next = menu->OpenBoxes;
  menu->OpenBoxes = cell;
  menu->Current = box;
  return true;
}

void PopOpenBox(PopupMenu* menu) {
  MenuBoxCell* cell = menu->OpenBoxes;
  if (!cell) return;
  menu->OpenBoxes = cell->Next;
  FreeMem(cell, sizeof(MenuBoxCell));
  menu->Current = menu->OpenBoxes ? menu->OpenBoxes->Box : nullptr;
}

MenuBox* ParentBox(const PopupMenu* menu) {
  if (!menu->OpenBoxes || !menu->OpenBoxes->Next) return nullptr;
  return menu->OpenBoxes->Next->Box;
}

PopupMenu* NewMenu(const KeySet& selectKeys, ItemTextFunc itemText) {
  if (MenuFailure) return nullptr;
  auto* menu = MenuNew<PopupMenu>();
  if (!menu) return nullptr;
  menu->SelectKeys = selectKeys;
  menu->ItemText = itemText;
  MenuUnderConstruction = menu;
  return menu;
}

void AddMenuBox(std::uint8_t left, std::uint8_t top, std::uint8_t helpRow, std::uint8_t orientation,
                const FrameSet& frames, const MenuColours& colours, std::string_view title) {
  PopupMenu* menu = MenuUnderConstruction;
  if (MenuFailure || !menu) return;
  auto* box = MenuNew<MenuBox>();
  if (!box) return;
  if (!title.empty()) {
    box->Title = MenuHeapString(title);
    if (!box->Title) {
      FreeMem(box, sizeof(MenuBox));
      return;
    }
  }
  box->Left = left;
  box->Top = top;
  box->HelpRow = helpRow;
  box->Orientation = orientation;
  box->Frames = frames;
  box->Colours = {MapAttr(colours.Frame),    MapAttr(colours.Title),     MapAttr(colours.Body),
                  MapAttr(colours.Selected), MapAttr(colours.HotLetter), MapAttr(colours.Help)};
  const std::uint8_t* frameBytes = &frames.UpperLeft;
  box->Unframed = std::all_of(frameBytes, frameBytes + 6, [](std::uint8_t c) { return c == 255; });
  int k = Inset(box);
  box->Right = static_cast<std::uint8_t>(std::min(255, left + 3 * k));
  box->Bottom = static_cast<std::uint8_t>(std::min(255, orientation == MenuVertical ? top + 2 * k - 1 : top + 2 * k));
  ClampBox(box);

  MenuBox* parent = menu->Current;
  if (!PushOpenBox(menu, box)) {
    FreeHeapString(box->Title);
    FreeMem(box, sizeof(MenuBox));
    return;
  }
  // A box added while another is being filled opens under that box's current item.
  if (parent && parent->CurrentItem) parent->CurrentItem->Child = box;
  if (!menu->Root) menu->Root = box;
}

void AddMenuItem(std::string_view label, std::uint8_t position, std::uint8_t hotLetter, std::int32_t key,
                 std::string_view help) {
  PopupMenu* menu = MenuUnderConstruction;
  if (MenuFailure || !menu || !menu->Current) return;
  MenuBox* box = menu->Current;
  std::uint8_t* labelCopy = MenuHeapString(label);
  if (!labelCopy) return;
  std::uint8_t* helpCopy = MenuHeapString(help);
  if (!helpCopy) {
    FreeHeapString(labelCopy);
    return;
  }
  auto* item = MenuNew<MenuItem>();
  if (!item) {
    FreeHeapString(helpCopy);
    FreeHeapString(labelCopy);
    return;
  }
  item->Position = position;
  item->HotLetter = hotLetter;
  item->Key = key;
  item->Label = labelCopy;
  item->Help = helpCopy;
  item->OwnsStrings = true;

  MenuItem* after = box->CurrentItem;
  if (!after) {
    box->FirstItem = box->LastItem = item;
  } else {
    item->Previous = after;
    item->Next = after->Next;
    if (after->Next) after->Next->Previous = item;
    after->Next = item;
    if (box->LastItem == after) box->LastItem = item;
  }
  box->CurrentItem = item;

  int k = Inset(box);
  if (box->Orientation == MenuVertical) {
    box->Bottom = static_cast<std::uint8_t>(std::min(255, box->Bottom + 1));
    int width = box->Left - 1 + 4 * k + static_cast<int>(MenuText(labelCopy).size());
    box->Right = static_cast<std::uint8_t>(std::min(255, std::max<int>(box->Right, width)));
  } else {
    const MenuItem* last = box->LastItem;
    int width = box->Left + k + last->Position + static_cast<int>(MenuText(last->Label).size());
    box->Right = static_cast<std::uint8_t>(std::min(255, std::max<int>(box->Right, width)));
  }
  ClampBox(box);
}

void EndMenuBox() {
  if (MenuFailure || !MenuUnderConstruction) return;
  PopOpenBox(MenuUnderConstruction);
}

namespace {

void ResetBox(MenuBox* box) {
  box->CurrentItem = box->FirstItem;
  for (MenuItem* item = box->FirstItem; item; item = item->Next) {
    if (item->Child) ResetBox(item->Child);
  }
}

void FreeBox(MenuBox* box) {
  MenuItem* item = box->FirstItem;
  while (item) {
    MenuItem* next = item->Next;
    if (item->OwnsStrings) {
      FreeHeapString(item->Label);
      FreeHeapString(item->Help);
    }
    if (item->Child) FreeBox(item->Child);
    FreeMem(item, sizeof(MenuItem));
    item = next;
  }
  // A box still shown gives its screen copies back too (the screen itself is not touched).
  if (box->SavedScreen) FreeMem(box->SavedScreen, RectBytes(box->Left, box->Top, box->Right, box->Bottom));
  if (box->SavedHelpRow) FreeMem(box->SavedHelpRow, RectBytes(1, box->HelpRow, ScreenCols, box->HelpRow));
  FreeHeapString(box->Title);
  FreeMem(box, sizeof(MenuBox));
}

}  // namespace

void ResetMenu(PopupMenu* menu) {
  if (menu && menu->Root) ResetBox(menu->Root);
}

void DisposeMenu(PopupMenu* menu) {
  if (MenuFailure || !menu) return;
  while (menu->OpenBoxes) PopOpenBox(menu);
  if (menu->Root) FreeBox(menu->Root);
  if (MenuUnderConstruction == menu) MenuUnderConstruction = nullptr;
  FreeMem(menu, sizeof(PopupMenu));
}
