#include "commandbar/command_bar.h"

#include <span>

#include "core/screen_layout.h"
#include "core/settings.h"
#include "platform/screen/keyboard.h"
#include "platform/strings.h"

MenuColours BarColours{0x1E, 0x1E, 0x1E, 0x4F, 0x1C, 0x0E};
MenuColours PullDownColours{0x0E, 0x0E, 0x03, 0x4F, 0x0E, 0x0F};
MenuColours ArchiveSystemColours{0x0E, 0x0E, 0x03, 0x4F, 0x0E, 0x0F};
// Double horizontal, single vertical lines; the archive-system box is all double.
const FrameSet BarFrames{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
const FrameSet ArchiveSystemFrames{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

namespace {

constexpr MenuColours MonoColours{0x07, 0x07, 0x07, 0x70, 0x0F, 0x0F};

struct ItemRow {
  const char* Label;
  std::uint8_t Position;
  std::uint8_t HotLetter;
  std::int32_t Key;
  const char* Help;
};

constexpr ItemRow OptionItems[] = {
    {"Include Hidden Files         OFF", 1, 1, BarIncludeHidden, "When ON, hidden files will be included with all other files."},
    {"Maintain time/date for conv. ", 2, 1, BarKeepDate, "When ON will use source time/date during conversion."},
    {"Keep file tags", 3, 1, BarKeepTags, "If ON, retains tags on files following operations."},
    {"Pause after archive ops", 4, 1, BarPauseAfterOps, "If ON, pauses and beeps after each archive file operation."},
    {"Drive List", 5, 1, BarDriveList, "Change list of drives for full file search."},
    {"Use Password", 6, 1, BarUsePassword, "If ON, will prompt for user PASSWORD."},
    {"Change Password", 7, 1, BarChangePassword, "Set or change user PASSWORD."},
    {"View System Memory", 8, 1, BarSystemMemory, "Display summary of available system memory"},
};

constexpr ItemRow SortItems[] = {
    {"Unsorted     ", 1, 1, BarUnsorted, "No sort, show files in the same order as retrieved from disk."},
    {"By Name      ", 2, 1, BarByName, "Sorted alphabetically by file name."},
    {"Nested", 3, 1, BarNested, "Sorted by EXT, file names sorted within EXT groups."},
    {"Date", 4, 1, BarByDate, "Sorted numerically by file date."},
    {"Size", 5, 1, BarBySize, "Sorted numerically by file size."},
    {"Extension", 6, 1, BarByExtension, "Sorted alphabetically by file extension."},
    {"Order = ", 7, 1, BarOrder, "Toggle between ascending and descending sort orders."},
};

constexpr ItemRow ConfigItems[] = {
    {"Archive system        ", 1, 1, BarArchiveSystem, "Set file archive system for ARC, ARCA, PKPAK, PKZIP, or PAK."},
    {"File limit          500", 2, 1, BarFileLimit, "Set the maximum number of files that can be viewed in a directory."},
    {"Directory limit     100", 3, 1, BarDirLimit, "Set the maximum number of directories that may be viewed."},
    {"Archive file limit  100", 4, 2, BarMemberLimit, "Set the maximum number of files in an archive."},
    {"PathName defaults", 5, 1, BarPathDefaults, "Set Default startup DOS path names."},
    {"Temporary directory    ", 6, 1, BarTempDir, "Define the temporary directory for conversions."},
    {"Editor name", 7, 1, BarEditorName, "Define and store user text editor file name."},
    {"eXec file name", 8, 2, BarProgramName, "Set the name of this executable program - default is KSTR.EXE"},
    {"CGA check for snow", 9, 1, BarSnowCheck, "If true, will avoid \"snow\" on CGA monitors. Invalid for MONO/EGA/VGA."},
    {"Save to Disk", 10, 1, BarSaveToDisk, "Save the current configuration (including all options) permanently to disk."},
};

struct PullDown {
  std::uint8_t Left, Top;
  const char* Title;
  std::span<const ItemRow> Items;
};

// A bar item and the box that opens under it (none: empty title).
struct BarItem {
  ItemRow Item;
  PullDown Box;
};

const BarItem BarItems[] = {
    {{" Archive ", 1, 2, BarArchive, "Compress tagged files in LEFT directory to archive in RIGHT directory."}, {}},
    {{" UnArchive ", 12, 2, BarUnArchive, "Decompress tagged archive files to the RIGHT directory."}, {}},
    {{" Options ", 24, 2, BarOptions, "Set various program options."}, {22, 6, " Option Settings ", OptionItems}},
    {{" DOS ", 34, 2, BarDos, "Exit Kestrelon temporarily to DOS."}, {}},
    {{" Mask ", 41, 2, BarMask, "Set DOS file mask for the current directory window."}, {}},
    {{" Find ", 48, 2, BarFind, "Search for a normal or archived file."}, {}},
    {{" Sort Type ", 55, 2, BarSortType, "Select the type of file sort."}, {34, 9, " Sort Select ", SortItems}},
    {{" Config ", 67, 2, BarConfig, "Configure and save default settings to disk."}, {27, 6, " Configuration ", ConfigItems}},
};

void AddItem(const ItemRow& item) {
  AddMenuItem(item.Label, item.Position, item.HotLetter, item.Key, item.Help);
}

bool MonochromeApplied = false;

// The state stands at the right end of the 34 columns inside " Option Settings ".
std::string OnOff(std::string_view label, std::uint8_t flag) {
  return PadEnd(label, 29) + (flag ? "   ON" : "  OFF");
}

// The limits fill three columns after their name; a larger number takes the blanks before it,
// then its separators and the closing blank, so that the item keeps the box's width.
std::string LimitItem(const char* name, std::uint16_t value) {
  constexpr std::size_t ItemWidth = 25;
  const std::string label(name);
  for (const std::string& number : {NumWithCommas(value, 3, 'r') + " ", NumToText(value) + " ", NumToText(value)}) {
    if (label.size() + 1 + number.size() <= ItemWidth) return label + PadStart(number, int(ItemWidth - label.size()));
  }
  return label + " " + NumToText(value);
}

const char* const ArchiveSystemNames[] = {" PKPAK", " PKZIP", "   PAK", "ARCA/E", "   ARC", " UnSET"};

}  // namespace

void UseMonochromeMenuColours() {
  if (MonochromeApplied) return;
  MonochromeApplied = true;
  BarColours = MonoColours;
  PullDownColours = MonoColours;
  ArchiveSystemColours = MonoColours;
}

namespace {
constexpr std::size_t DriveListRoom = 22;
constexpr char MoreMark = static_cast<char>(0xAF);  // "»"
}  // namespace

std::string CommandBarItemText(std::string_view text, std::int32_t key) {
  const SettingsBlock& s = Settings;
  bool ems = s.EmsInUse != 0;
  switch (key) {
    case BarArchiveSystem:
      return std::string(" Archive System   ") + ArchiveSystemNames[s.ArchiveSystem <= 5 ? s.ArchiveSystem : 5] + " ";
    case BarFileLimit:
      return LimitItem(" File Limit", ems ? s.FileLimitEms : s.FileLimit);
    case BarDirLimit:
      return LimitItem(" Directory Limit", ems ? s.DirLimitEms : s.DirLimit);
    case BarMemberLimit:
      return LimitItem(" Archive file limit", s.MemberLimit);
    case BarEditorName:
      return " Editor name    " + PadStart(s.EditorName.View(), 8) + " ";
    case BarProgramName:
      return " eXec file name " + PadStart(s.ProgramName.View(), 8) + " ";
    case BarSnowCheck:
      return s.SnowCheck ? " CGA snow check       ON " : " CGA snow check      OFF ";
    case BarPauseAfterOps:
      return OnOff(" Pause after archive ops", s.PauseAfterOps);
    case BarIncludeHidden:
      return OnOff(" Include Hidden Files", s.IncludeHidden);
    case BarKeepDate:
      return OnOff(" Maintain time/date for conv.", s.KeepDateOnConvert);
    case BarDriveList: {
      // The box holds 22 letters; a longer list is cut there, with a mark that it goes on.
      std::string letters(s.DriveList.View());
      if (letters.size() > DriveListRoom) letters = letters.substr(0, DriveListRoom - 1) + MoreMark;
      return " Drive list " + PadStart(letters, DriveListRoom);
    }
    case BarUsePassword:
      return OnOff(" Use Password", s.UsePassword);
    case BarKeepTags:
      return OnOff(" Keep file tags", s.KeepTags);
    case BarOrder:
      return s.SortAscending ? " Order = UP    " : " Order = DOWN ";
    default:
      return std::string(text);
  }
}

PopupMenu* BuildCommandBar() {
  if (!ColourScreen) UseMonochromeMenuColours();
  PopupMenu* menu = NewMenu(MakeKeySet({KeyBackspace, KeyTab, 26, KeySpace, KeyAltX}), CommandBarItemText);
  if (!menu) return nullptr;
  // The bar lies over the status panel, its help on the panel's fifth row; the boxes open
  // above it as they do at 25 rows.
  const auto shift = static_cast<std::uint8_t>(CurrentLayout().StatusTop - 20);
  AddMenuBox(2, static_cast<std::uint8_t>(21 + shift), static_cast<std::uint8_t>(24 + shift), MenuHorizontal,
             BarFrames, BarColours, " Kestrelon Commands ");
  for (const BarItem& bar : BarItems) {
    AddItem(bar.Item);
    if (bar.Box.Items.empty()) continue;
    AddMenuBox(bar.Box.Left, static_cast<std::uint8_t>(bar.Box.Top + shift), 2, MenuVertical, BarFrames,
               PullDownColours, bar.Box.Title);
    for (const ItemRow& item : bar.Box.Items) AddItem(item);
    EndMenuBox();
  }
  EndMenuBox();
  ResetMenu(menu);
  if (MenuFailed()) return nullptr;
  return menu;
}
