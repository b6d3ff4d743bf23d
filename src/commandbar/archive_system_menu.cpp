/*
 * Turns a table of archivers into a one-column popup, runs it until a key settles the matter, and
 * stores the picked entry's number. The row counter doubles as the item key, so table order alone
 * links a screen row to its entry.
 */
#include "commandbar/archive_system_menu.h"

#include <cstdint>

#include "core/settings.h"
#include "commandbar/command_bar.h"
#include "core/program_state.h"
#include "dialogs/command_keys.h"
#include "platform/screen/keyboard.h"
#include "ui/menus.h"

namespace {

struct SystemItem {
  const char* Label;
  const char* Help;
  // Also the index into the command bar's ArchiveSystemNames, so 4 has to stay ARC there.
  std::uint8_t System;  // ArchiverKind
};

// Item key n is entry n - 1.
constexpr SystemItem SystemItems[] = {
    {"A - ARC from SEA", "ARC (v. 5.30) from System Enhancement Associates (SEA).", 4},
    {"P - PKPAK/UNPAK                ", "PKPAK/PKUNPAK (v. 3.61) originally from PKWare.", 0},
    {"B - ARCA/E from Tamsk", "ARCA/ARCE (v. 1.28/3.1) from Tamsk.", 3},
    {"Z - ZIP/UNZIP from PKWare", "PKZIP/PKUNZIP (v 1.0) from PKWare (Lantoro).", 1},
    {"K - PAK from NoGate", "PAK (V 1.5) from NoGate Consulting.", 2},
};

}  // namespace

void ChooseArchiveSystem() {
  if (!ColourScreen) UseMonochromeMenuColours();
  PopupMenu* menu = NewMenu(MakeKeySet({KeyBackspace, KeyAltX}), nullptr);
  if (!menu) return;
  AddMenuBox(25, 9, 2, MenuVertical, ArchiveSystemFrames, ArchiveSystemColours, " Default ARChive System ");
  std::uint8_t row = 1;
  for (const SystemItem& item : SystemItems) {
    AddMenuItem(item.Label, row, 1, row, item.Help);
    ++row;
  }
  EndMenuBox();
  ResetMenu(menu);
  for (;;) {
    std::uint8_t code = 0;
    std::int32_t chosen = RunMenu(menu, code);
    if (code == KeyBackspace) {
      // The menu is still built and on its stack, so the loop simply runs it again after the help.
      ShowCommandKeys();
      continue;
    }
    if (code == KeyAltX) ExitProgram();
    // Row 1 gives key 1, which reads entry 0 and stores 4; the range test keeps other keys from
    // indexing outside the table.
    if (code == KeyEnter && chosen >= 1 && chosen <= 5) Settings.ArchiveSystem = SystemItems[chosen - 1].System;
    // Esc, a choice, or a menu that could not run.
    break;
  }
  EraseMenu(menu, false);
  DisposeMenu(menu);
}
