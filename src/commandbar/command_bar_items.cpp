/*
 * Backs the menu bar with tables in which a key leads to a function that does the item's work.
 * FindBarItem turns the key into a row, and the row's Run acts on Settings, the file lists or a
 * dialog. Run returns true to keep the bar open; an action that returns false has already erased
 * the menu itself. Wishes for redrawing gather in the BarTurn passed along, to be met after the
 * bar closes. The live texts read Settings at the time of the call, so a changed value shows as
 * soon as the text is asked for again.
 */
#include "commandbar/command_bar_items.h"

#include <string_view>

#include "app/archive_commands.h"
#include "app/search_command.h"
#include "commandbar/archive_system_menu.h"
#include "commandbar/limit_dialog.h"
#include "core/file_list.h"
#include "core/settings.h"
#include "core/sort.h"
#include "dialogs/dialogs.h"
#include "dialogs/save_defaults.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/screen/screen.h"
#include "platform/strings.h"
#include "status_panel/status_panel.h"

namespace {

// Live texts. The state stands at the right end of the 34 columns inside " Option Settings ".
std::string OnOff(std::string_view label, std::uint8_t flag) { return PadEnd(label, 29) + (flag ? "   ON" : "  OFF"); }
// The flag is a template argument, not a parameter, because a row holds plain function pointers
// that could not carry it along.
template <std::uint8_t SettingsBlock::*Flag>
std::string OnOffText(std::string_view label) {
  return OnOff(label, Settings.*Flag);
}

// The limits fill three columns; four digits and more widen the text.
// The limits fill three columns after their name; a larger number takes the blanks before it,
// then its separators and the closing blank, so that the item keeps the box's width.
std::string LimitItemText(const char* name, std::uint16_t value) {
  // The three forms are tried from widest to narrowest. After the 19 characters of " Archive file
  // limit", 500 fits as "500 "; 1000 with its comma and blank would make 26 columns, so it becomes
  // "1000 "; 10000 loses the closing blank too.
  constexpr std::size_t ItemWidth = 25;
  const std::string label(name);
  for (const std::string& number : {NumWithCommas(value, 3, 'r') + " ", NumToText(value) + " ", NumToText(value)}) {
    if (label.size() + 1 + number.size() <= ItemWidth) return label + PadStart(number, int(ItemWidth - label.size()));
  }
  return label + " " + NumToText(value);
}
// Makes the same test as the limit dialog when it picks the field to edit, so the number in the
// menu is the one the dialog changes.
bool EmsLimits() { return Settings.EmsInUse != 0; }

// Indexed by Settings.ArchiveSystem, so the order matters; the names are padded to six characters
// to keep the item's width constant.
const char* const ArchiveSystemNames[] = {" PKPAK", " PKZIP", "   PAK", "ARCA/E", "   ARC", " UnSET"};

constexpr std::size_t DriveListRoom = 22;
constexpr char MoreMark = static_cast<char>(0xAF);  // "»"

std::string DriveListText() {
  // The box holds 22 letters; a longer list is cut there, with a mark that it goes on.
  std::string letters(Settings.DriveList.View());
  // A list of exactly 22 letters is shown whole; one of 30 shows its first 21 and the mark. With
  // the 12 characters of label the text fills the box's 34 columns.
  if (letters.size() > DriveListRoom) letters = letters.substr(0, DriveListRoom - 1) + MoreMark;
  return " Drive list " + PadStart(letters, DriveListRoom);
}

// Actions. A toggle flips its flag and keeps the bar open.
template <std::uint8_t SettingsBlock::*Flag>
bool Toggle(BarTurn&) {
  std::uint8_t& flag = Settings.*Flag;
  // Any non-zero value counts as ON and becomes 0, so the flag is exactly 0 or 1 afterwards.
  flag = flag ? 0 : 1;
  return true;
}

bool ToggleHidden(BarTurn& turn) {
  Toggle<&SettingsBlock::IncludeHidden>(turn);
  // Both windows list hidden files or not: both are read again once the bar closes.
  RereadPending = OtherWindowRereadPending = true;
  return true;
}

bool ToggleSnowCheck(BarTurn& turn) {
  Toggle<&SettingsBlock::SnowCheck>(turn);
  // Must follow the flip: it copies the new state, keeping RetraceWait in step with the setting
  // during this run.
  RetraceWait = Settings.SnowCheck != 0;
  return true;
}

// Tags live in TagFlags by position; a sort of the left list moves the tagged records, so
// the flags follow their marks.
void SortActiveList() {
  Panel& panel = RightWindowActive ? RightPanel : LeftPanel;
  if (!panel.Files || panel.Count < 2) return;
  SortFileList(panel.Files, panel.Count);
  if (RightWindowActive || !TagFlags) return;
  // Stops at the file limit in use even if the panel counts more entries, so no flag past that
  // limit is written.
  for (std::uint16_t i = 0; i < panel.Count && i < Settings.FileLimitInUse; ++i)
    TagFlags[i] = panel.Files[i].Mark == TagMark ? 1 : 0;
}

template <SortKind Kind>
bool SortBy(BarTurn& turn) {
  // Stored before the sort, since SortActiveList and SortFileList are not handed the kind.
  Settings.SortType = Kind;
  EraseMenu(ShownCommandBar(), true);
  // Only a fresh read gives the directory order back.
  if (Kind == SortUnsorted)
    RefreshActive();
  else
    SortActiveList();
  GotoEntry = 0;
  turn.WindowsChanged = true;
  return false;
}

// The name dialog in its mode on one setting. An emptied temporary directory means "none"; the
// other names are only ever replaced.
template <auto Field, int Mode, bool EmptiedMeansNone = false>
bool AskName(BarTurn&) {
  // The lambda needs no capture, as the field, mode and rule are template arguments. The dialog
  // edits a copy, so a cancelled dialog leaves the setting alone, except with EmptiedMeansNone,
  // where whatever is left in the copy is stored.
  WithBoxesHidden([] {
    std::string result = (Settings.*Field).Str();
    bool ok = false;
    NameDialog(Mode, result, ok);
    if (ok || EmptiedMeansNone) Settings.*Field = result;
  });
  return true;
}

// Gives a dialog without arguments or result the signature a row's Run needs; the bar stays open
// afterwards.
template <void (*Dialog)()>
bool Hidden(BarTurn&) {
  WithBoxesHidden(Dialog);
  return true;
}

const FileEntry* CursorEntry() {
  // CursorIndex counts from 1, so 1 means ActiveList[0] and ActiveCount the last entry. Callers
  // must check for null, which also covers an empty list.
  if (!FileView || !ActiveList || CursorIndex < 1 || CursorIndex > ActiveCount) return nullptr;
  return &ActiveList[CursorIndex - 1];
}

bool ArchiveItem(BarTurn& turn) {
  if (RightWindowActive) return true;
  // Then keeps the stronger request: if an earlier item in the same run asked for Redraw, a later
  // RefreshCursor does not weaken it.
  WithBoxesHidden([&] { turn.Then(ArchiveCommand(false)); });
  return true;
}

bool UnArchiveItem(BarTurn& turn) {
  if (RightWindowActive) return true;
  const FileEntry* current = CursorEntry();
  // Needs at least one tagged file or an archive under the cursor; otherwise the choice does
  // nothing and the bar stays open. The null test must come before the entry is examined.
  if (TaggedFileCount == 0 && !(current && IsAnyArchiveEntry(*current, RightWindowActive))) return true;
  WithBoxesHidden([&] { turn.Then(UnArchiveCommand()); });
  return true;
}

// Needs no WithBoxesHidden: DosShell saves the whole screen, boxes included, and puts it back on
// return.
bool DosItem(BarTurn&) {
  DosShell();
  return true;
}

bool MaskItem(BarTurn& turn) {
  // Erased before FileView is tested, so the bar closes even when no mask can be asked for.
  // FindItem tests first and leaves the bar open when it cannot search.
  EraseMenu(ShownCommandBar(), false);
  if (FileView) turn.Then(MasksCommand());
  return false;
}

bool FindItem(BarTurn& turn) {
  if (RightWindowActive || !FileView) return true;
  EraseMenu(ShownCommandBar(), false);
  turn.Then(FileSearchCommand());
  return false;
}

bool ArchiveSystemItem(BarTurn&) {
  WithBoxesHidden([] {
    // The panel is redrawn while the boxes are still hidden, so that they come back on top of the
    // new panel and not under it.
    ChooseArchiveSystem();
    RedrawStatusPanel();
  });
  return true;
}

template <std::int32_t Limit>
bool LimitItem(BarTurn& turn) {
  WithBoxesHidden([&] {
    // False covers a cancelled dialog and an unchanged number, so neither costs a fresh read of
    // both windows.
    if (!SetLimitDialog(Limit)) return;
    // Both windows read again under the new limits' rules, the left one active.
    RefreshWindows(0);
    turn.WindowsChanged = true;
  });
  return true;
}

// In a pull-down, Position is the line within the box. HotLetter counts from 1 in Label, not in
// the live text, which starts with an extra blank.
constexpr BarItemRow OptionItems[] = {
    {"Include Hidden Files         OFF", 1, 1, BarIncludeHidden,
     "When ON, hidden files will be included with all other files.",
     [] { return OnOffText<&SettingsBlock::IncludeHidden>(" Include Hidden Files"); }, ToggleHidden},
    {"Maintain time/date for conv. ", 2, 1, BarKeepDate, "When ON will use source time/date during conversion.",
     [] { return OnOffText<&SettingsBlock::KeepDateOnConvert>(" Maintain time/date for conv."); },
     Toggle<&SettingsBlock::KeepDateOnConvert>},
    {"Keep file tags", 3, 1, BarKeepTags, "If ON, retains tags on files following operations.",
     [] { return OnOffText<&SettingsBlock::KeepTags>(" Keep file tags"); }, Toggle<&SettingsBlock::KeepTags>},
    {"Pause after archive ops", 4, 1, BarPauseAfterOps, "If ON, pauses and beeps after each archive file operation.",
     [] { return OnOffText<&SettingsBlock::PauseAfterOps>(" Pause after archive ops"); },
     Toggle<&SettingsBlock::PauseAfterOps>},
    {"Drive List", 5, 1, BarDriveList, "Change list of drives for full file search.", DriveListText,
     AskName<&SettingsBlock::DriveList, 2>},
    {"Use Password", 6, 1, BarUsePassword, "If ON, will prompt for user PASSWORD.",
     [] { return OnOffText<&SettingsBlock::UsePassword>(" Use Password"); }, Toggle<&SettingsBlock::UsePassword>},
    {"Change Password", 7, 1, BarChangePassword, "Set or change user PASSWORD.", nullptr, Hidden<PasswordDialog>},
    {"View System Memory", 8, 1, BarSystemMemory, "Display summary of available system memory", nullptr,
     Hidden<ShowMemorySummary>},
};

// The key only finds the row; the SortBy argument decides the sort, so the two must be kept
// matching.
constexpr BarItemRow SortItems[] = {
    {"Unsorted     ", 1, 1, BarUnsorted, "No sort, show files in the same order as retrieved from disk.", nullptr,
     SortBy<SortUnsorted>},
    {"By Name      ", 2, 1, BarByName, "Sorted alphabetically by file name.", nullptr, SortBy<SortByName>},
    {"Nested", 3, 1, BarNested, "Sorted by EXT, file names sorted within EXT groups.", nullptr, SortBy<SortNested>},
    {"Date", 4, 1, BarByDate, "Sorted numerically by file date.", nullptr, SortBy<SortByDate>},
    {"Size", 5, 1, BarBySize, "Sorted numerically by file size.", nullptr, SortBy<SortBySize>},
    {"Extension", 6, 1, BarByExtension, "Sorted alphabetically by file extension.", nullptr, SortBy<SortByExtension>},
    // The order changes for the next sort; the list stays as it is.
    {"Order = ", 7, 1, BarOrder, "Toggle between ascending and descending sort orders.",
     [] { return std::string(Settings.SortAscending ? " Order = UP    " : " Order = DOWN "); },
     Toggle<&SettingsBlock::SortAscending>},
};

// A limit's key stands twice in its row: once to find it, once as the argument that tells
// SetLimitDialog which limit to edit.
constexpr BarItemRow ConfigItems[] = {
    {"Archive system        ", 1, 1, BarArchiveSystem, "Set file archive system for ARC, ARCA, PKPAK, PKZIP, or PAK.",
     [] {
       // A value above 5 is shown as " UnSET" instead of indexing past the six names; the setting
       // itself is not changed.
       const std::uint8_t system = Settings.ArchiveSystem <= 5 ? Settings.ArchiveSystem : 5;
       return std::string(" Archive System   ") + ArchiveSystemNames[system] + " ";
     },
     ArchiveSystemItem},
    {"File limit          500", 2, 1, BarFileLimit,
     "Set the maximum number of files that can be viewed in a directory.",
     [] { return LimitItemText(" File Limit", EmsLimits() ? Settings.FileLimitEms : Settings.FileLimit); },
     LimitItem<BarFileLimit>},
    {"Directory limit     100", 3, 1, BarDirLimit, "Set the maximum number of directories that may be viewed.",
     [] { return LimitItemText(" Directory Limit", EmsLimits() ? Settings.DirLimitEms : Settings.DirLimit); },
     LimitItem<BarDirLimit>},
    {"Archive file limit  100", 4, 2, BarMemberLimit, "Set the maximum number of files in an archive.",
     [] { return LimitItemText(" Archive file limit", Settings.MemberLimit); }, LimitItem<BarMemberLimit>},
    {"PathName defaults", 5, 1, BarPathDefaults, "Set Default startup DOS path names.", nullptr,
     Hidden<PathDefaultsDialog>},
    {"Temporary directory    ", 6, 1, BarTempDir, "Define the temporary directory for conversions.", nullptr,
     AskName<&SettingsBlock::TempDir, 3, true>},
    {"Editor name", 7, 1, BarEditorName, "Define and store user text editor file name.",
     [] { return " Editor name    " + PadStart(Settings.EditorName.View(), 8) + " "; },
     AskName<&SettingsBlock::EditorName, 1>},
    {"eXec file name", 8, 2, BarProgramName, "Set the name of this executable program - default is KSTR.EXE",
     [] { return " eXec file name " + PadStart(Settings.ProgramName.View(), 8) + " "; },
     AskName<&SettingsBlock::ProgramName, 4>},
    {"CGA check for snow", 9, 1, BarSnowCheck,
     "If true, will avoid \"snow\" on CGA monitors. Invalid for MONO/EGA/VGA.",
     [] { return std::string(Settings.SnowCheck ? " CGA snow check       ON " : " CGA snow check      OFF "); },
     ToggleSnowCheck},
    {"Save to Disk", 10, 1, BarSaveToDisk,
     "Save the current configuration (including all options) permanently to disk.", nullptr, Hidden<SaveDefaults>},
};

// Here Position is the screen column: " Archive " takes columns 1 to 9 and " UnArchive " starts at
// 12. A row has either an action or a box with items; a new label must leave room for its right
// neighbour.
const BarItem BarItems[] = {
    {{" Archive ", 1, 2, BarArchive, "Compress tagged files in LEFT directory to archive in RIGHT directory.", nullptr,
      ArchiveItem},
     {}},
    {{" UnArchive ", 12, 2, BarUnArchive, "Decompress tagged archive files to the RIGHT directory.", nullptr,
      UnArchiveItem},
     {}},
    {{" Options ", 24, 2, BarOptions, "Set various program options.", nullptr, nullptr},
     {22, 6, " Option Settings ", OptionItems}},
    {{" DOS ", 34, 2, BarDos, "Exit Kestrelon temporarily to DOS.", nullptr, DosItem}, {}},
    {{" Mask ", 41, 2, BarMask, "Set DOS file mask for the current directory window.", nullptr, MaskItem}, {}},
    {{" Find ", 48, 2, BarFind, "Search for a normal or archived file.", nullptr, FindItem}, {}},
    {{" Sort Type ", 55, 2, BarSortType, "Select the type of file sort.", nullptr, nullptr},
     {34, 9, " Sort Select ", SortItems}},
    {{" Config ", 67, 2, BarConfig, "Configure and save default settings to disk.", nullptr, nullptr},
     {27, 6, " Configuration ", ConfigItems}},
};

}  // namespace

std::span<const BarItem> CommandBarItems() { return BarItems; }

// Looks at a bar item before the rows of its box and returns the first match, so keys must be
// unique across the tables. The pointer stays valid for the whole run.
const BarItemRow* FindBarItem(std::int32_t key) {
  for (const BarItem& bar : BarItems) {
    if (bar.Item.Key == key) return &bar.Item;
    for (const BarItemRow& item : bar.Box.Items)
      if (item.Key == key) return &item;
  }
  return nullptr;
}
