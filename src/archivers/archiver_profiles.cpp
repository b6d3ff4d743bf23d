/*
 * Maps the archive system chosen in the settings to its profile and runs the option menus made
 * from that profile's rows. A menu is built, run and disposed of within ChooseRow, which loops
 * while items only act and otherwise hands back the row picked. The archive name and password part
 * of a command are worked out separately, asking the user only when the settings do not already
 * answer.
 */
#include "archivers/archiver_profiles.h"

#include <array>

#include "core/settings.h"
#include "archivers/arc_driver.h"
#include "archivers/pak_driver.h"
#include "archivers/pkpak_driver.h"
#include "archivers/zip_driver.h"
#include "core/archive_run.h"
#include "core/program_state.h"
#include "dialogs/command_keys.h"
#include "dialogs/dialogs.h"

PString<8> ArceSwitch;

namespace {

// In the order of the kinds.
constexpr std::array<const ArchiverProfile*, 5> Profiles{
    &PkpakProfile, &PkzipProfile, &PakProfile, &ArcaProfile, &ArcProfile,
};

}  // namespace

// KindNotChosen is 5, the size of the table, so it gives null like a larger value; test the result
// before use.
const ArchiverProfile* ProfileOf(std::uint8_t kind) { return kind < Profiles.size() ? Profiles[kind] : nullptr; }

const ArchiverProfile* ActiveProfile() { return ProfileOf(Settings.ArchiveSystem); }

std::string CommandText(std::string_view text) { return CutText(text, CommandCapacity); }

MenuColours OptionMenuColours() {
  if (!ColourScreen) return {0x07, 0x07, 0x07, 0x70, 0x0F, 0x0F};
  return {0x0E, 0x0F, 0x0E, 0x1F, 0x0C, 0x0E};
}

PopupMenu* BuildOptionMenu(std::span<const MenuRow> items, std::string_view title, std::uint8_t left, std::uint8_t top,
                           ItemTextFunc itemText, bool backspaceSelects) {
  KeySet select = backspaceSelects ? MakeKeySet({AltXKey, BackspaceKey}) : MakeKeySet({AltXKey});
  PopupMenu* menu = NewMenu(select, itemText);
  if (!menu) return nullptr;
  AddMenuBox(left, top, 1, MenuVertical, SingleFrameSet, OptionMenuColours(), title);
  std::uint8_t position = 1;
  for (const MenuRow& item : items) {
    // The position serves as row and key value, both from 1, so ChooseRow finds the row at Item -
    // 1.
    AddMenuItem(item.Label, position, item.HotLetter, position, item.Help);
    ++position;
  }
  EndMenuBox();
  ResetMenu(menu);
  return menu;
}

MenuChoice RunOptionMenu(PopupMenu* menu) {
  MenuChoice choice;
  if (!menu) return choice;
  choice.Item = RunMenu(menu, choice.KeyCode);
  if (choice.KeyCode == AltXKey) ExitProgram();
  // Without heap the menu module answers 0 with key code 0: nothing was chosen, so nothing may
  // run (an empty switch would still run the archiver).
  if (choice.KeyCode == EscKey || choice.KeyCode == 0) choice.Item = 0;
  return choice;
}

void CloseOptionMenu(PopupMenu* menu) {
  if (!menu) return;
  EraseMenu(menu, true);
  DisposeMenu(menu);
}

const MenuRow* ChooseRow(const SystemMenu& menu) {
  PopupMenu* popup =
      BuildOptionMenu(menu.Rows, menu.Title, OptionMenuLeft, OptionMenuTop, menu.ItemText, menu.BackspaceShowsKeys);
  const MenuRow* chosen = nullptr;
  while (true) {
    const MenuChoice choice = RunOptionMenu(popup);
    // RunOptionMenu leaves Item alone on Backspace, so the key is tested before Item can count as
    // a choice.
    if (menu.BackspaceShowsKeys && choice.KeyCode == BackspaceKey) {
      ShowCommandKeys();
      continue;
    }
    // A popup that could not be built also ends here, with item 0.
    if (choice.Item < 1 || choice.Item > static_cast<std::int32_t>(menu.Rows.size())) break;
    const MenuRow& row = menu.Rows[static_cast<std::size_t>(choice.Item - 1)];
    if (row.Act) {
      row.Act();
      continue;
    }
    chosen = &row;
    break;
  }
  CloseOptionMenu(popup);
  // The row belongs to the caller's menu, not to the popup, and outlives its disposal.
  return chosen;
}

bool ChooseArchiveName(std::string& archive, bool& fromDialog) {
  archive.clear();
  fromDialog = false;
  if (Settings.HotArchiveSet) {
    archive = Settings.HotArchive.Str();
    return true;
  }
  // Succeeds with an empty name: each tagged file names its own archive.
  if (ArchiveRun.SingleArchives) return true;
  bool ok = false;
  NameDialog(0, archive, ok);
  fromDialog = ok;
  return ok;
}

std::string PasswordPart(const ArchiverProfile& profile) {
  if (profile.Password == PasswordForm::None || !Settings.UsePassword) return "";
  if (Settings.Password.Empty()) PasswordDialog();
  if (Settings.Password.Empty()) return "";
  std::string plain = ScrambleText(Settings.Password.View());
  // With the plain password "abc" this gives " /Gabc" or "gabc"; the second has no blank and joins
  // the text before it.
  return profile.Password == PasswordForm::SlashG ? " /G" + plain : "g" + plain;
}
