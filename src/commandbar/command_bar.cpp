/*
 * Builds the command bar and its pull-down boxes as one menu from the item table, and holds the
 * colours and frames they are drawn with. The colour sets are shared and changeable, so a
 * monochrome screen replaces them before the first box is added.
 */
#include "commandbar/command_bar.h"

#include "commandbar/command_bar_items.h"
#include "core/screen_layout.h"
#include "core/settings.h"
#include "platform/screen/keyboard.h"

MenuColours BarColours{0x1E, 0x1E, 0x1E, 0x4F, 0x1C, 0x0E};
MenuColours PullDownColours{0x0E, 0x0E, 0x03, 0x4F, 0x0E, 0x0F};
MenuColours ArchiveSystemColours{0x0E, 0x0E, 0x03, 0x4F, 0x0E, 0x0F};
// Double horizontal, single vertical lines; the archive-system box is all double.
const FrameSet BarFrames{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
const FrameSet ArchiveSystemFrames{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

namespace {

constexpr MenuColours MonoColours{0x07, 0x07, 0x07, 0x70, 0x0F, 0x0F};

void AddItem(const BarItemRow& item) { AddMenuItem(item.Label, item.Position, item.HotLetter, item.Key, item.Help); }

// Set once and not cleared here, so a later call cannot overwrite colours changed since the first.
bool MonochromeApplied = false;

}  // namespace

void UseMonochromeMenuColours() {
  if (MonochromeApplied) return;
  MonochromeApplied = true;
  BarColours = MonoColours;
  PullDownColours = MonoColours;
  ArchiveSystemColours = MonoColours;
}

std::string CommandBarItemText(std::string_view text, std::int32_t key) {
  // An item that is unknown or has no text function keeps the label it was built with.
  const BarItemRow* item = FindBarItem(key);
  return item && item->Text ? item->Text() : std::string(text);
}

PopupMenu* BuildCommandBar() {
  if (!ColourScreen) UseMonochromeMenuColours();
  PopupMenu* menu = NewMenu(MakeKeySet({KeyBackspace, KeyTab, 26, KeySpace, KeyAltX}), CommandBarItemText);
  if (!menu) return nullptr;
  // The bar lies over the status panel, its help on the panel's fifth row; the boxes open
  // above it as they do at 25 rows.
  const auto shift = static_cast<std::uint8_t>(CurrentLayout().StatusTop - 20);
  // With StatusTop at 20 the shift is 0 and these rows are 21 and 24; with StatusTop at 38 they
  // become 39 and 42.
  AddMenuBox(2, static_cast<std::uint8_t>(21 + shift), static_cast<std::uint8_t>(24 + shift), MenuHorizontal, BarFrames,
             BarColours, " Kestrelon Commands ");
  for (const BarItem& bar : CommandBarItems()) {
    AddItem(bar.Item);
    // No box was opened for such an item, so the EndMenuBox below must be skipped too.
    if (bar.Box.Items.empty()) continue;
    AddMenuBox(bar.Box.Left, static_cast<std::uint8_t>(bar.Box.Top + shift), 2, MenuVertical, BarFrames,
               PullDownColours, bar.Box.Title);
    for (const BarItemRow& item : bar.Box.Items) AddItem(item);
    EndMenuBox();
  }
  // Closes the bar's own box, which stayed open around the pull-downs.
  EndMenuBox();
  ResetMenu(menu);
  if (MenuFailed()) return nullptr;
  return menu;
}
