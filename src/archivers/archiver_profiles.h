// What the archive systems share: their kinds, the rows of their option menus (what each item
// shows, puts on the command and how it runs), the table of systems, the option-menu frame every
// menu uses and the password part of a command. The add and extract flows over the rows are in
// driver_flow.h.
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

// How the command of a chosen item reaches the archiver.
enum class RunMode : std::uint8_t {
  None,            // nothing runs: the item acts inside its menu, or has no way here
  ResponseFile,    // the names in the response file, one call
  Alone,           // the command by itself: the archiver picks the files
  PerFile,         // one call per tagged file, its path after the command
  ResponseDelete,  // members: the names in the response file, the archive put after the command
  FileBatches,     // the file names on command lines of bounded length
  MovingBatches,   // ... each call ending in " /D", which moves the files
  PerArchive,      // once per tagged archive, with the right window's directory as the target
  MemberBatches,   // the member names on command lines of bounded length
  OneCommand,      // the command once, on the viewer's archive
};

// One way an item runs: its mode, and the program when it is not the menu's own.
struct RowRun {
  RunMode Mode = RunMode::None;
  const char* Program = nullptr;
};

// One item of an option menu; its key value is its position in the menu. An add item runs by
// Files; an extract item by Files on tagged archives and by Members on the viewer's tagged
// members.
struct MenuRow {
  const char* Label;
  std::uint8_t HotLetter;  // 1-based position in the label
  const char* Help;
  const char* Switch = "";  // what the item puts on the command
  RowRun Files = {};
  RowRun Members = {};
  bool MovesFiles = false;  // the tagged files leave the left window
  void (*Act)() = nullptr;  // an item that only acts (a toggle, a second menu): the menu stays
};

// A system's add or extract menu. No rows: the system has no such command.
struct SystemMenu {
  const char* Title = "";
  const char* Program = "";  // the program the items run unless a row names its own
  std::span<const MenuRow> Rows = {};
  ItemTextFunc ItemText = nullptr;
  bool BackspaceShowsKeys = false;  // Backspace shows the command keys and the menu stays
};

struct ArchiverProfile {
  const char* System;
  const char* Extension;     // what the update runner and the name dialog look for
  const char* UpdatePrefix;  // the update runner's command for one archive; null: no update
  PasswordForm Password;
  SystemMenu Add = {};
  SystemMenu Extract = {};
  std::string (*AddOptions)() = nullptr;  // switches after the item's own on an add command
  const char* DialogExtension = "";       // put after an archive name from the name dialog
  const char* NoPasswordNote = "";        // said before an add while "Use Password" is on
  const char* SwitchBlank = " ";          // ends an extract command's switch part
  const char* TargetFiles = "";           // a file pattern in an extract's target directory
  bool MembersIntoTarget = false;         // each member name on a line is put in the target
  // The item's switch goes at the end of every call (ARCE's ArceSwitch, ARCA's " /D"), not
  // after the program; the archive follows the program's blank.
  bool SwitchAtEnd = false;
  bool SingleRunMovesFiles = false;  // a single-archive run counts as a move, whatever the item
};

// Profile of kind 0 to 4; null for 5 or anything else.
const ArchiverProfile* ProfileOf(std::uint8_t kind);
// The active system's profile (Settings.ArchiveSystem); null when none is chosen.
const ArchiverProfile* ActiveProfile();

// ARCE's switch for the calls of one extract run, chosen in its menu.
extern PString<8> ArceSwitch;

// Command texts hold at most 255 characters.
constexpr std::size_t CommandCapacity = 255;
std::string CommandText(std::string_view text);

constexpr std::uint8_t OptionMenuLeft = 28;
constexpr std::uint8_t OptionMenuTop = 7;
constexpr std::uint8_t AltXKey = 173;
constexpr std::uint8_t EscKey = 27;
constexpr std::uint8_t BackspaceKey = 8;

// The six colours of a driver menu, replaced by their monochrome forms when ColourScreen is 0.
MenuColours OptionMenuColours();
// Builds a vertical box of the items at (left, top), help line on row 1, single-line frame;
// reset so that it opens on its first item. Null when the menu module has no heap.
PopupMenu* BuildOptionMenu(std::span<const MenuRow> items, std::string_view title, std::uint8_t left, std::uint8_t top,
                           ItemTextFunc itemText, bool backspaceSelects = false);

// The outcome of one run of an option menu.
struct MenuChoice {
  std::int32_t Item = 0;  // 0: nothing chosen (Esc, or the menu module out of heap)
  std::uint8_t KeyCode = 0;
};
// Runs the menu once; Alt-X ends the program. Esc and a failed menu give item 0.
MenuChoice RunOptionMenu(PopupMenu* menu);
// Erases the menu with reset and frees it.
void CloseOptionMenu(PopupMenu* menu);
// A system's menu at its usual place, run until an item that runs is chosen (items that only
// act run their action and the menu goes on) and put away: the row chosen, null for none.
const MenuRow* ChooseRow(const SystemMenu& menu);

// The archive an add command works on: the hot archive (its full path), nothing while single
// archives are made, or what the name dialog gives (the right window's directory and the name,
// without extension; fromDialog is then set). False when the dialog was cancelled.
bool ChooseArchiveName(std::string& archive, bool& fromDialog);

// The password part of a command for the system, asked for first when "Use Password" is on
// and none is stored. Empty when the system takes none or no password exists. The plain text
// lives only in the command built from it.
std::string PasswordPart(const ArchiverProfile& profile);
