// What the menu module's files share: its state, its allocation and the box drawing.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "ui/menus.h"

extern bool MenuFailure;  // sticky; cleared only by InitMenus
extern PopupMenu* MenuUnderConstruction;
extern ItemTextFunc ItemTextInForce;  // the function of the menu being drawn or run

// Compares the largest free block with the size first; on lack of room sets the failure flag.
void* MenuGetMem(std::uint32_t size);
template <typename Record>
Record* MenuNew() {
  void* block = MenuGetMem(sizeof(Record));
  return block ? new (block) Record{} : nullptr;
}
std::uint8_t* MenuHeapString(std::string_view text);

// Frame inset: 1 for a framed box, 0 for an unframed one.
inline int Inset(const MenuBox* box) { return box->Unframed ? 0 : 1; }
void ClampBox(MenuBox* box);

bool PushOpenBox(PopupMenu* menu, MenuBox* box);  // false (failure flag set) without room
void PopOpenBox(PopupMenu* menu);
// The box beneath the current one on the open-box stack; null for the root.
MenuBox* ParentBox(const PopupMenu* menu);

// Saves what lies under the box, blanks it and draws frame, title and items. On lack of room
// sets the failure flag and stops.
void DrawMenuBox(MenuBox* box);
void DrawMenuItem(const MenuBox* box, const MenuItem* item, bool current);
// Puts back the screen under the box and its help row, freeing the copies.
void RestoreUnderBox(MenuBox* box);
