// Running a pop-up menu: the key reader with the mouse, the moves between items and boxes.
#include "platform/heap.h"
#include "platform/screen/keyboard.h"
#include "ui/menu_parts.h"
#include "ui/mouse.h"

namespace {

// The mouse works like a joystick: parked in the middle of the screen before each key, it
// gives an arrow when pushed out of the box of columns 38-42 and rows 7-17.
constexpr std::uint8_t ParkColumn = 40, ParkRow = 12;
// The limits belong to the box: columns 38 and 42 still give nothing, column 43 is the first that
// means right. From the parked cell the pointer must move three columns or six rows.
constexpr std::uint8_t BoxLeft = 38, BoxRight = 42, BoxTop = 7, BoxBottom = 17;
constexpr std::uint8_t MiddleButtonCode = 75;

// A waiting key ends the mouse loop and is read by ReadMenuKey, which also serves alone when there
// is no mouse. The pointer is parked once per call, not per reading, so slow movement adds up
// until it leaves the box.
std::uint8_t ReadMenuKeyOrMouse() {
  if (MouseAvailable) {
    PlaceMousePointer(ParkColumn, ParkRow);
    SetMouseSpeed(40, 8);
    while (!KeyWaiting()) {
      // Preset to the parked cell because ReadMouse leaves both unchanged when a key cuts it
      // short. The tests below then find no direction and the loop ends on KeyWaiting.
      std::uint8_t column = ParkColumn, row = ParkRow;
      std::uint16_t buttons = ReadMouse(column, row);
      if (buttons == MouseLeft) return KeyEnter;
      if (buttons == MouseRight) return KeyEsc;
      if (buttons == MouseMiddle) return MiddleButtonCode;
      // Several buttons at once give nothing; the pointer is read again.
      if (buttons != 0) continue;
      // Later tests overwrite earlier ones, so on a diagonal push the horizontal direction wins:
      // column 45, row 20 first gives KeyDown, then KeyRight.
      std::uint8_t code = 0;
      if (row > BoxBottom) code = KeyDown;
      if (row < BoxTop) code = KeyUp;
      if (column > BoxRight) code = KeyRight;
      if (column < BoxLeft) code = KeyLeft;
      if (code) return code;
    }
  }
  return ReadMenuKey();
}

// What a key led to. The default value means that the menu goes on; with Done set, Value and Code
// become the result and the key code of RunMenu.
struct Finish {
  bool Done = false;
  std::int32_t Value = 0;
  std::uint8_t Code = 0;
};

// A box without a current item finishes with value 0, so only the code tells the caller what
// happened.
Finish FinishWith(const MenuItem* item, std::uint8_t code) { return {true, item ? item->Key : 0, code}; }

// The old item is redrawn unselected before the new one is marked. A null item, as an empty box
// yields, leaves the selection as it was.
void MakeCurrent(MenuBox* box, MenuItem* item) {
  if (!item || item == box->CurrentItem) return;
  if (box->CurrentItem) DrawMenuItem(box, box->CurrentItem, false);
  box->CurrentItem = item;
  DrawMenuItem(box, item, true);
}

// Wraps from the first item to the last. With no current item it starts at the last, and in an
// empty box it gives null, which MakeCurrent ignores.
MenuItem* PreviousItem(const MenuBox* box) {
  if (!box->CurrentItem) return box->LastItem;
  return box->CurrentItem->Previous ? box->CurrentItem->Previous : box->LastItem;
}

MenuItem* NextItem(const MenuBox* box) {
  if (!box->CurrentItem) return box->FirstItem;
  return box->CurrentItem->Next ? box->CurrentItem->Next : box->FirstItem;
}

// Must hold before OpenChild is called, which follows both pointers unchecked.
bool HasChild(const MenuBox* box) { return box->CurrentItem && box->CurrentItem->Child; }

// The child keeps the current item it had before.
void OpenChild(PopupMenu* menu) {
  MenuBox* child = menu->Current->CurrentItem->Child;
  DrawMenuBox(child);
  // The flag is enough here: the loop in RunMenu tests it before the next key and ends the run.
  if (MenuFailure) return;
  // A box that is drawn but not on the stack would be missed by EraseMenu, so it is taken off the
  // screen at once.
  if (!PushOpenBox(menu, child)) RestoreUnderBox(child);
}

// The screen is restored first, because popping makes the box beneath the current one.
void CloseCurrentBox(PopupMenu* menu) {
  RestoreUnderBox(menu->Current);
  PopOpenBox(menu);
}

// Leaves the current box for the parent's neighbouring item, opening that item's child.
void StepInParent(PopupMenu* menu, bool forward) {
  // Needs a parent box, which Act has checked. If the parent has a single item, the neighbour is
  // that item itself and its child simply opens again.
  CloseCurrentBox(menu);
  MenuBox* parent = menu->Current;
  MakeCurrent(parent, forward ? NextItem(parent) : PreviousItem(parent));
  if (HasChild(parent)) OpenChild(menu);
}

Finish Enter(PopupMenu* menu) {
  MenuBox* box = menu->Current;
  if (HasChild(box)) {
    OpenChild(menu);
    return {};
  }
  if (box->CurrentItem) return FinishWith(box->CurrentItem, KeyEnter);
  return {};
}

// The first item whose letter matches wins, without regard to case: label "Save" with HotLetter 3
// answers to v or V. Items with index 0 or an index past the label are skipped, so the substring
// below has a character. A match acts like Enter, so the caller sees KeyEnter and not the letter.
Finish HotLetter(PopupMenu* menu, std::uint8_t code) {
  MenuBox* box = menu->Current;
  char wanted = ToUpper(std::string(1, static_cast<char>(code)))[0];
  for (MenuItem* item = box->FirstItem; item; item = item->Next) {
    if (item->HotLetter == 0) continue;
    std::string label = MenuText(item->Label);
    if (item->HotLetter > label.size()) continue;
    if (ToUpper(label.substr(item->HotLetter - 1, 1))[0] != wanted) continue;
    MakeCurrent(box, item);
    return Enter(menu);
  }
  return {};
}

// Handles one key for the top box. Arrows along the box's orientation move between items; arrows
// across it open a child or step through the parent, depending on how both boxes lie.
Finish Act(PopupMenu* menu, std::uint8_t code) {
  MenuBox* box = menu->Current;
  MenuBox* parent = ParentBox(menu);
  bool vertical = box->Orientation == MenuVertical;
  bool parentVertical = parent && parent->Orientation == MenuVertical;
  bool parentHorizontal = parent && parent->Orientation == MenuHorizontal;
  switch (code) {
    case KeyUp:
    case KeyDown: {
      bool forward = code == KeyDown;
      if (vertical)
        MakeCurrent(box, forward ? NextItem(box) : PreviousItem(box));
      else if (HasChild(box))
        OpenChild(menu);
      else if (parentVertical)
        StepInParent(menu, forward);
      return {};
    }
    case KeyLeft:
    case KeyRight: {
      bool forward = code == KeyRight;
      // In a vertical box under a horizontal one the parent goes before a child: with a list open
      // below a bar, Right closes the list, moves along the bar and opens the next item's list.
      if (!vertical)
        MakeCurrent(box, forward ? NextItem(box) : PreviousItem(box));
      else if (parentHorizontal)
        StepInParent(menu, forward);
      else if (HasChild(box))
        OpenChild(menu);
      return {};
    }
    case KeyHome: MakeCurrent(box, box->FirstItem); return {};
    case KeyEnd: MakeCurrent(box, box->LastItem); return {};
    case KeyEnter: return Enter(menu);
    case KeyEsc:
      // Esc in the root finishes but leaves the box on the screen; in a deeper box it closes one
      // level only.
      if (!parent) return FinishWith(box->CurrentItem, KeyEsc);
      CloseCurrentBox(menu);
      if (menu->Current->CurrentItem) DrawMenuItem(menu->Current, menu->Current->CurrentItem, true);
      return {};
    default: break;
  }
  // Reached only by codes the switch did not take, so arrows, Home, End, Enter and Esc cannot
  // serve as select keys. A letter in the set finishes at once and is not tried as a hot letter.
  if (menu->SelectKeys.test(code)) return FinishWith(box->CurrentItem, code);
  if (code >= 32 && code <= 127) return HotLetter(menu, code);
  return {};
}

}  // namespace

// The boxes stay open on return, so a later call goes on in the same box until EraseMenu removes
// them. An item may itself have key 0; key code 0 is what marks a run that could not proceed.
std::int32_t RunMenu(PopupMenu* menu, std::uint8_t& keyCode) {
  keyCode = 0;
  if (MenuFailure || !menu || !menu->Root) return 0;
  CursorKept cursor;
  UseNoCursor();
  ItemTextInForce = menu->ItemText;
  if (menu->Displayed && menu->Current) {
    if (menu->Current->CurrentItem) DrawMenuItem(menu->Current, menu->Current->CurrentItem, true);
  } else {
    while (menu->OpenBoxes) PopOpenBox(menu);
    DrawMenuBox(menu->Root);
    if (!MenuFailure && !PushOpenBox(menu, menu->Root)) RestoreUnderBox(menu->Root);
    menu->Displayed = true;
  }
  Finish finish;
  while (!finish.Done) {
    // Tested before each key, so a failure while drawing the root or a child ends the run without
    // waiting for input.
    if (MenuFailure || !menu->Current) {
      finish = {true, 0, 0};
      break;
    }
    finish = Act(menu, ReadMenuKeyOrMouse());
  }
  cursor.Restore();
  keyCode = finish.Code;
  return finish.Value;
}

void EraseMenu(PopupMenu* menu, bool reset) {
  if (!menu) return;
  // Goes from the top box down, the reverse of drawing: a child's saved cells may hold part of its
  // parent and must go back first.
  while (menu->OpenBoxes) {
    RestoreUnderBox(menu->OpenBoxes->Box);
    PopOpenBox(menu);
  }
  menu->Displayed = false;
  if (reset) ResetMenu(menu);
}

void HideMenuBoxes(PopupMenu* menu, MenuBoxCell*& list) {
  list = nullptr;
  if (!menu) return;
  // All cells first, so that a lack of room hides nothing.
  for (MenuBoxCell* open = menu->OpenBoxes; open; open = open->Next) {
    auto* cell = MenuNew<MenuBoxCell>();
    if (!cell) {
      // Frees the cells gathered so far, which also brings the list back to null.
      while (list) {
        MenuBoxCell* next = list->Next;
        FreeMem(list, sizeof(MenuBoxCell));
        list = next;
      }
      return;
    }
    cell->Box = open->Box;
    // Putting each cell in front turns the top-first stack into a root-first list, the order in
    // which the boxes must be drawn again.
    cell->Next = list;
    list = cell;
  }
  for (MenuBoxCell* open = menu->OpenBoxes; open; open = open->Next) RestoreUnderBox(open->Box);
}

void ShowMenuBoxes(PopupMenu* menu, MenuBoxCell*& list) {
  // Another menu may have set its own function while these boxes were hidden.
  if (menu) ItemTextInForce = menu->ItemText;
  while (list) {
    MenuBoxCell* cell = list;
    list = cell->Next;
    // After a failure nothing more is drawn, but the loop still frees the remaining cells.
    if (menu && !MenuFailure) DrawMenuBox(cell->Box);
    FreeMem(cell, sizeof(MenuBoxCell));
  }
}
