// Pop-up menus: trees of boxes of items, drawn over the screen and put away again.
//
// A menu is built by calls (NewMenu, then AddMenuBox / AddMenuItem / EndMenuBox, a box added
// while another is being filled becoming the child of that box's current item), reset, run
// with RunMenu, erased and disposed. RunMenu returns the key value of the chosen item and the
// key code that chose it: 13 for Enter or a hot letter, 27 for Esc in the root box, or one of
// the menu's select keys.
//
// Every allocation is first compared with the largest free block of the DOS heap. When one does
// not fit, the sticky failure flag is set and stays set for the rest of the run: construction
// calls do nothing, NewMenu gives null, RunMenu gives 0 with key code 0 and DisposeMenu frees
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"
#include "ui/key_set.h"

// Six text attributes: frame, title, body, selected item, hot letter, help line.
struct MenuColours {
  std::uint8_t Frame;
  std::uint8_t Title;
  std::uint8_t Body;
  std::uint8_t Selected;
  std::uint8_t HotLetter;
  std::uint8_t Help;
};
static_assert(sizeof(MenuColours) == 6);
static_assert(offsetof(MenuColours, Selected) == 3 && offsetof(MenuColours, Help) == 5);

constexpr std::uint8_t MenuVertical = 0;
constexpr std::uint8_t MenuHorizontal = 1;
// All six frame characters 255: the box has no frame and no title.
constexpr FrameSet NoFrame{255, 255, 255, 255, 255, 255};

// Called just before an item is drawn with the text that would be drawn (padded in a vertical
// box) and the item's key; the result is drawn instead.
using ItemTextFunc = std::string (*)(std::string_view text, std::int32_t key);

struct MenuBox;

struct MenuItem {
  std::uint8_t Position;   // vertical: row offset below the top row; horizontal: column offset
  std::uint8_t HotLetter;  // 1-based index into the label; 0 none
  std::int32_t Key;        // what RunMenu returns for this item
  std::uint8_t* Label;     // heap strings
  std::uint8_t* Help;
  MenuItem* Next;
  MenuItem* Previous;
  MenuBox* Child;    // opens under this item; null for none
  bool OwnsStrings;  // label and help are freed with the item
};

struct MenuBox {
  std::uint8_t Left, Top, Right, Bottom;  // 1-based screen corners; right and bottom grow
  std::uint8_t HelpRow;                   // screen row of the help line; 0 none
  std::uint8_t Orientation;               // MenuVertical or MenuHorizontal
  FrameSet Frames;
  MenuColours Colours;  // mapped
  bool Unframed;
  std::uint8_t* Title;  // heap string; null for none
  MenuItem* FirstItem;
  MenuItem* LastItem;
  MenuItem* CurrentItem;
  std::uint8_t* SavedScreen;   // the cells under the box while it is shown
  std::uint8_t* SavedHelpRow;  // the whole help row while the box is shown
};

// One cell of a list of boxes (the open-box stack, the list of HideMenuBoxes).
struct MenuBoxCell {
  MenuBox* Box;
  MenuBoxCell* Next;
};

struct PopupMenu {
  MenuBox* Root;
  MenuBox* Current;        // the top of the open-box stack
  MenuBoxCell* OpenBoxes;  // top first; the root at the bottom while the menu runs
  ItemTextFunc ItemText;
  KeySet SelectKeys;  // key codes that finish with the current item
  bool Displayed;
};

// Start-up: no menu under construction, failure flag clear.
void InitMenus();
// The sticky failure flag.
bool MenuFailed();

PopupMenu* NewMenu(const KeySet& selectKeys, ItemTextFunc itemText);
void AddMenuBox(std::uint8_t left, std::uint8_t top, std::uint8_t helpRow, std::uint8_t orientation,
                const FrameSet& frames, const MenuColours& colours, std::string_view title);
void AddMenuItem(std::string_view label, std::uint8_t position, std::uint8_t hotLetter, std::int32_t key,
                 std::string_view help);
void EndMenuBox();
// Every box of the tree opens on its first item again.
void ResetMenu(PopupMenu* menu);

// Shows the menu (or continues one left displayed) until an item is chosen.
std::int32_t RunMenu(PopupMenu* menu, std::uint8_t& keyCode);
// Takes every open box off the screen; reset: ResetMenu as well.
void EraseMenu(PopupMenu* menu, bool reset);
// Frees the menu and everything in it without touching the screen; erase first.
void DisposeMenu(PopupMenu* menu);

// Takes the open boxes off the screen, recording them (root first) in a new list; the menu
// stays displayed. ShowMenuBoxes draws the recorded boxes again and frees the list. Without
// heap for the list nothing is hidden, the list stays null and the failure flag is set.
void HideMenuBoxes(PopupMenu* menu, MenuBoxCell*& list);
void ShowMenuBoxes(PopupMenu* menu, MenuBoxCell*& list);

// The text of a heap string of a menu record (label, help, title).
std::string MenuText(const std::uint8_t* heapString);
