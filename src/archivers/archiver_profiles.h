// What the five archive systems share: their kinds and programs, the option-menu frame every
// driver uses and the password part of a command.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "ui/menus.h"

// The Settings field ArchiveSystem holds one of these.
enum ArchiverKind : std::uint8_t {
  KindPkpak = 0,
  KindPkzip = 1,
  KindPak = 2,
  KindArca = 3,
  KindArc = 4,
  KindNotChosen = 5,
};

// How a system takes the password on its command line.
enum class PasswordForm : std::uint8_t { None, AppendedG, SlashG };

using DriverEntry = void (*)(std::uint16_t entryCount);

struct ArchiverProfile {
  const char* System;
  const char* AddProgram;
  const char* ExtractProgram;
  const char* Extension;      // what the update runner and the name dialog look for
  const char* UpdatePrefix;   // the update runner's command for one archive
  PasswordForm Password;
  DriverEntry Add;
  DriverEntry Extract;
};

// Profile of kind 0 to 4; null for 5 or anything else.
const ArchiverProfile* ProfileOf(std::uint8_t kind);
// The active system's profile (Settings.ArchiveSystem); null when none is chosen.
const ArchiverProfile* ActiveProfile();

// The driver pair of the active system with the left window's entry count; false when the
// system has none (nothing was called).
bool CallAddDriver(std::uint16_t entryCount);
bool CallExtractDriver(std::uint16_t entryCount);

// ARCE's switch for the calls of one extract run, chosen in its menu.
extern PString<8> ArceSwitch;

// Command texts hold at most 255 characters.
constexpr std::size_t CommandCapacity = 255;
std::string CommandText(std::string_view text);

// One item of a driver's option menu; its key value is its position in the table.
struct OptionItem {
  const char* Label;
  std::uint8_t HotLetter;  // 1-based position in the label
  const char* Help;
  const char* Switch;      // what the item puts on the command ("" for items that only act)
};

constexpr std::uint8_t OptionMenuLeft = 28;
constexpr std::uint8_t OptionMenuTop = 7;
constexpr std::uint8_t AltXKey = 173;
constexpr std::uint8_t EscKey = 27;
constexpr std::uint8_t BackspaceKey = 8;

// The six colours of a driver menu, replaced by their monochrome forms when ColourScreen is 0.
MenuColours OptionMenuColours();
// Builds a vertical box of the items at (left, top), help line on row 1, single-line frame;
// reset so that it opens on its first item. Null when the menu module has no heap.
PopupMenu* BuildOptionMenu(std::span<const OptionItem> items, std::string_view title, std::uint8_t left,
                           std::uint8_t top, ItemTextFunc itemText, bool backspaceSelects = false);

// The outcome of one run of an option menu.
struct MenuChoice {
  std::int32_t Item = 0;      // 0: nothing chosen (Esc, or the menu module out of heap)
  std::uint8_t KeyCode = 0;
};
// Runs the menu once; Alt-X ends the program. Esc and a failed menu give item 0.
MenuChoice RunOptionMenu(PopupMenu* menu);
// Erases the menu with reset and frees it.
void CloseOptionMenu(PopupMenu* menu);
// A driver menu at its usual place, run once and put away: the item chosen, 0 for none.
std::int32_t ChooseOption(std::span<const OptionItem> items, std::string_view title);

// The archive an add command works on: the hot archive (its full path), nothing while single
// archives are made, or what the name dialog gives (the right window's directory and the name,
// without extension; fromDialog is then set). False when the dialog was cancelled.
bool ChooseArchiveName(std::string& archive, bool& fromDialog);

// The password part of a command for the active system, asked for first when "Use Password"
// is on and none is stored. Empty when the system takes none or no password exists. The plain
// text lives only in the command built from it.
std::string PasswordPart(std::uint8_t kind);
