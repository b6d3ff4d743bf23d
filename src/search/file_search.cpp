#include "search/file_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "archive/arc_directory.h"
#include "archive/member_table.h"
#include "archive/other_directory.h"
#include "viewer/viewer.h"
#include "archive/zip_local_headers.h"
#include "archivers/archiver_profiles.h"
#include "core/archive_run.h"
#include "core/dir_catalog.h"
#include "core/file_list.h"
#include "panels/dir_tree.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_find.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/sound.h"
#include "search/search_rows.h"

namespace {

constexpr std::uint8_t PlainFileAttrs = 0x23;    // normal, read-only, hidden: no system files
constexpr std::uint8_t ArchiveFileAttrs = 0x27;  // normal, read-only, hidden, system
constexpr std::uint8_t DirectoryAttr = 0x10;
constexpr int DirectoryBlanks = 35;
constexpr int RowBlanks = 43;
constexpr int ArchivePathBlanks = 44;
constexpr std::size_t ZipNameCompared = 26;
constexpr std::uint8_t SortByName = 0;
constexpr std::size_t NameKeyLength = 11;  // the 8 name and 3 extension bytes of an entry

struct SystemRow {
  std::uint8_t System;
  const char* Mask;
  const char* Word;
};
constexpr SystemRow SystemRows[] = {
    {KindPkzip, "*.ZIP", "ZIP"}, {KindPak, "*.PAK", "PAK"},   {KindArc, "*.ARC", "ARC"},
    {KindArca, "*.ARC", "ARC"},  {KindPkpak, "*.ARC", "ARC"},
};

const SystemRow* ActiveSystemRow() {
  for (const SystemRow& row : SystemRows)
    if (row.System == Settings.ArchiveSystem) return &row;
  return nullptr;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

char LeftDriveLetter() { return Settings.LeftPathSpec.Empty() ? 0 : Upper(Settings.LeftPathSpec.Chars[0]); }

// A drive DOS can search: it maps somewhere and its root can be listed (an empty root counts).
// Any critical error of the test is taken here, so that no later error box shows it.
bool DriveReadable(char letter) {
  if (letter < 'A' || letter > 'Z') return false;
  if (DosDriveKindOf(letter - 'A' + 1) == DosDriveKind::None) return false;
  DosSearchRec rec;
  const std::uint16_t result = DosFindFirst(std::string(1, letter) + ":\\*.*", DirectoryAttr, rec);
  const bool critical = TakeErrorCode() >> 8 != 0;
  return !critical && (result == 0 || result == 2 || result == 18);
}

void SetLeftPath(std::string_view spec) {
  Settings.LeftPathSpec = spec;
  Settings.LeftDrive = Settings.LeftPathSpec.View().substr(0, 2);
}

// The drive's directory list, as the directory view has it: the one in memory when it is for
// this drive, the catalogue of a fixed disk, or a walk.
void ReadLeftTree() {
  if (RightWindowActive) SwitchToLeft();
  ShowDirectoryList();
  if (!ActiveDirList) ActiveDirCount = 0;
}

// Slot 1 stands for the root: "X:" here, so that dir + "\" + name is a path.
std::string SlotDirectory(std::uint16_t k, char drive) {
  if (k == 1) return std::string(1, drive) + ":";
  return std::string(SlotText(ActiveDirList, k));
}
std::string ShownDirectory(const std::string& dir) { return dir.size() == 2 ? dir + "\\" : dir; }

void ShowSearching(char drive, const std::string& name) {
  ShowSearchRow(SearchDriveRow, RowBlanks, std::string("Searching drive ") + drive + " for " + name);
}

FileEntry EntryFromSearch(const DosSearchRec& rec) {
  FileEntry entry{};
  entry.Attr = rec.Attr;
  entry.Time = rec.Time;
  entry.Date = rec.Date;
  entry.Size = rec.Size;
  std::string_view name(rec.Name, strnlen(rec.Name, sizeof rec.Name));
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::memcpy(entry.Name, base.data(), std::min(base.size(), sizeof entry.Name));
  std::memcpy(entry.Ext, ext.data(), std::min(ext.size(), sizeof entry.Ext));
  return entry;
}

// The by-name sort key of an entry: name and extension bytes, zero-padded.
void NameKey(const FileEntry& entry, std::uint8_t (&key)[NameKeyLength]) {
  std::memcpy(key, entry.Name, sizeof entry.Name);
  std::memcpy(key + sizeof entry.Name, entry.Ext, sizeof entry.Ext);
}

// Halving the range between the first and the last entry. The names are compared by the very
// key the by-name sort used (a name shorter than another sorts first whatever follows the
// dot), so the halving never steps past the hit. 0 when the name is not in the list.
std::uint16_t FindByBisection(const FileEntry* list, std::uint16_t count, const FileEntry& wanted) {
  std::uint8_t key[NameKeyLength];
  NameKey(wanted, key);
  int first = 1, last = count;
  while (first <= last) {
    const int middle = (first + last) / 2;
    std::uint8_t probe[NameKeyLength];
    NameKey(list[middle - 1], probe);
    const int order = std::memcmp(probe, key, NameKeyLength);
    if (order == 0) return static_cast<std::uint16_t>(middle);
    if (order < 0)
      first = middle + 1;
    else
      last = middle - 1;
  }
  return 0;
}

// Reads the left window's path spec into its list; the read keeps the tags on their files, or
// they go first.
void ReadLeftWindow(bool keepTags) {
  if (!keepTags) {
    ClearTags();
    TaggedOnlyView = false;
  }
  std::uint16_t error = 0;
  LeftPanel.Count = ReadPanel(Settings.LeftPathSpec, LeftPanel.Files, error, true);
  ActiveList = LeftPanel.Files;
  ActiveCount = LeftPanel.Count;
  StatusNeedsRedraw = true;
}

struct PlainHit {
  std::string Dir;
  FileEntry Entry{};
};

// One drive of the plain search; true when the user stopped at a hit.
bool SearchDriveFiles(char drive, const std::string& name, bool& found, PlainHit& hit) {
  for (std::uint16_t k = 1; k <= ActiveDirCount; ++k) {
    const std::string dir = SlotDirectory(k, drive);
    ShowSearchRow(SearchPlaceRow, DirectoryBlanks, ShownDirectory(dir));
    DosSearchRec rec;
    const std::uint16_t result = DosFindFirst(dir + "\\" + name, PlainFileAttrs, rec);
    TakeErrorCode();
    if (result != 0) continue;
    Chime();
    found = true;
    const FileEntry entry = EntryFromSearch(rec);
    ShowSearchRow(SearchDriveRow, RowBlanks, std::string("Found ") + rec.Name + " in " + ShownDirectory(dir));
    ShowSearchRow(SearchPlaceRow, RowBlanks, FormatFileLine(entry, rec.HostSize));
    const std::uint8_t answer = AskSearchKey(SearchFileRow, "Stop search and view (Y/n)? ");
    for (std::uint8_t row : {SearchDriveRow, SearchPlaceRow, SearchFileRow}) ShowSearchRow(row, RowBlanks);
    if (answer == 'Y' || answer == KeyEsc) {
      hit.Dir = dir;
      hit.Entry = entry;
      return true;
    }
  }
  return false;
}

void ShowPlainHit(const PlainHit& hit, const SearchTarget& target) {
  MaskSlot& main = Settings.LeftMaskList[0];
  main.Enabled = 1;
  if (target.Wildcard) {
    main.Mask = target.Name;
    Settings.LeftMask = target.Name;
    SetLeftPath(WithBackslash(ShownDirectory(hit.Dir)) + target.Name);
    ReadLeftWindow(false);
    GotoEntry = ActiveCount > 0 ? 1 : 0;
    return;
  }
  Settings.SortType = SortByName;
  main.Mask = "*.*";
  Settings.LeftMask = "*.*";
  SetLeftPath(WithBackslash(ShownDirectory(hit.Dir)) + "*.*");
  ReadLeftWindow(false);
  // A hit the list does not hold (hidden files left out, the file limit) leaves the cursor
  // on the first entry.
  const std::uint16_t at = FindByBisection(LeftPanel.Files, LeftPanel.Count, hit.Entry);
  GotoEntry = at != 0 ? at : (ActiveCount > 0 ? 1 : 0);
}

// Members tagged in a viewer of the search, kept while later archives are read into the
// MemberTable, so that the extract drivers find them with the archive they belong to.
struct ViewerTags {
  bool Kept = false;
  std::uint16_t Count = 0;
  std::uint16_t Tagged = 0;
  bool IsZip = false;
  bool IsOther = false;
  std::string OtherMethod;
  PString<79> Archive;
  std::vector<std::uint8_t> Headers;
  std::vector<MemberNameSlot> Names;
  std::vector<MemberWide> Wide;
  std::vector<std::uint8_t> Tags;

  void Keep() {
    Kept = ArchiveRun.TaggedCount > 0 && MemberTable.Headers && MemberTable.Tags;
    if (!Kept) return;
    Count = ArchiveRun.MemberCount;
    Tagged = ArchiveRun.TaggedCount;
    IsZip = MemberTable.IsZip;
    IsOther = MemberTable.IsOther;
    OtherMethod = MemberTable.OtherMethod;
    Archive = CheckedArchive;
    Headers.assign(MemberTable.Headers, MemberTable.Headers + std::size_t(Count) * ZipHeaderSize);
    Tags.assign(MemberTable.Tags, MemberTable.Tags + Count);
    if (MemberTable.Names) Names.assign(MemberTable.Names, MemberTable.Names + Count);
    Wide.assign(MemberTable.Wide.begin(),
                MemberTable.Wide.begin() + std::min<std::size_t>(Count, MemberTable.Wide.size()));
  }
  void PutBack() const {
    if (!Kept) return;
    std::copy(Headers.begin(), Headers.end(), MemberTable.Headers);
    std::copy(Tags.begin(), Tags.end(), MemberTable.Tags);
    if (MemberTable.Names) std::copy(Names.begin(), Names.end(), MemberTable.Names);
    std::copy(Wide.begin(), Wide.end(), MemberTable.Wide.begin());
    MemberTable.IsZip = IsZip;
    MemberTable.IsOther = IsOther;
    MemberTable.OtherMethod = OtherMethod;
    ArchiveRun.MemberCount = Count;
    ArchiveRun.TaggedCount = Tagged;
    CheckedArchive = Archive;
  }
};

// The first member of that name, as DOS compares names: without regard to case (archivers on
// other systems store lower case). A ZIP name keeps its path and is compared as shown: by its
// name slot's first characters, or whole, so that a long name can be found too.
// An archive of another format keeps its files below a folder as a rule (a tarball's top
// folder), so a member is found by the name after its last "/" as well.
std::uint16_t MatchingMember(std::int16_t count, const std::string& name, bool zip) {
  const std::string wanted = ToUpper(name);
  for (int k = 1; k <= count; ++k) {
    std::string member = MemberShownName(k);
    member = ToUpper(member.substr(0, member.find('\0')));
    if (member == wanted || (zip && member.substr(0, ZipNameCompared) == wanted)) return static_cast<std::uint16_t>(k);
    if (MemberTable.IsOther && member.substr(member.rfind('/') + 1) == wanted) return static_cast<std::uint16_t>(k);
  }
  return 0;
}

// The archives of other formats of one directory, beside the active system's: every file
// that the mask does not take and whose first bytes may begin such an archive.
bool MaskTakes(const std::string& fileName, const std::string& mask) {
  const std::size_t dot = fileName.find('.');
  return dot != std::string::npos && ToUpper(fileName.substr(dot)) == ToUpper(mask.substr(1));
}

// Every archive of one directory; false when the user left a hit with Esc.
bool SearchDirectoryArchives(const std::string& dir, const std::string& mask, const std::string& name, bool zip,
                             bool& found, ViewerTags& tags) {
  ShowSearchRow(SearchPlaceRow, RowBlanks, ShownDirectory(dir) + (dir.size() == 2 ? "" : "\\") + mask);
  DosSearchRec rec;
  // Every file, in directory order: the mask's archives through the active system's reader,
  // the others when they may be archives of another format.
  std::uint16_t result = DosFindFirst(dir + "\\*.*", ArchiveFileAttrs, rec);
  for (; result == 0; result = DosFindNext(rec)) {
    const std::string path = dir + "\\" + rec.Name;
    const bool own = MaskTakes(rec.Name, mask);
    if (!own && !MayBeOtherArchive(path)) continue;
    ShowSearchRow(SearchFileRow, ArchivePathBlanks, path);
    // A single .gz or .xz is not inflated for its size unless its name is a hit.
    std::int16_t count = !own ? ReadOtherDirectory(path, false) : zip ? ReadZipDirectory(path) : ReadArcDirectory(path);
    TakeErrorCode();
    // A file that only carries the extension reads as -1: no members.
    const std::uint16_t member = count > 0 ? MatchingMember(count, name, zip) : 0;
    if (member == 0) continue;
    if (!own && MemberTable.OtherSizesLeft) count = ReadOtherDirectory(path);
    Chime();
    CheckedArchive = path;
    SearchViewing = true;
    ViewArchive(path, member, count, true);
    SearchViewing = false;
    found = true;
    tags.Keep();
    if (SearchStop) return false;
  }
  TakeErrorCode();
  return true;
}

struct CurrentPlace {
  int Drive = 0;
  std::string Dir;
  void Remember() {
    Drive = DosGetCurrentDrive();
    Dir = DosCurDirOf(Drive + 1);
  }
  void PutBack() const {
    DosSelectDrive(Drive);
    if (!Dir.empty()) DosChDir(Dir);
    TakeErrorCode();
  }
};

}  // namespace

SearchTarget ParseSearchName(std::string_view typed, char defaultDrive) {
  SearchTarget target;
  if (typed.size() >= 2 && typed[1] == ':') {
    target.Prefixed = true;
    const char prefix = Upper(typed[0]);
    target.Drives = prefix == '*' ? ToUpper(Settings.DriveList.View()) : std::string(1, prefix);
    typed.remove_prefix(2);
  } else if (defaultDrive != 0) {
    target.Drives = std::string(1, Upper(defaultDrive));
  }
  target.Name = std::string(typed);
  target.Wildcard = target.Name.find_first_of("*?") != std::string::npos;
  return target;
}

std::string ArchiveSearchMask() {
  const SystemRow* row = ActiveSystemRow();
  return row ? row->Mask : "";
}

std::string ArchiveKindWord() {
  const SystemRow* row = ActiveSystemRow();
  return row ? row->Word : "ARC";
}

bool SearchFiles(std::string_view typed) {
  const PString<79> previousPath = Settings.LeftPathSpec;
  const std::uint16_t previousCursor = CursorIndex;
  const SearchTarget target = ParseSearchName(typed, LeftDriveLetter());
  bool found = false, stopped = false;
  PlainHit hit;
  if (!target.Name.empty()) {
    for (char drive : target.Drives) {
      if (!DriveReadable(drive)) continue;
      if (target.Prefixed) SetLeftPath(std::string(1, drive) + ":\\*.*");
      ShowSearching(drive, target.Name);
      ReadLeftTree();
      if (SearchDriveFiles(drive, target.Name, found, hit)) {
        stopped = true;
        break;
      }
    }
  }
  if (stopped) {
    ShowPlainHit(hit, target);
  } else if (!found) {
    SetLeftPath(previousPath.View());
    ReadLeftWindow(true);
    ReadLeftTree();
    GotoEntry = ActiveCount == 0 ? 0 : std::clamp<std::uint16_t>(previousCursor, 1, ActiveCount);
  } else if (Settings.LeftPathSpec.View() != previousPath.View()) {
    // Every hit passed over: the window stays on the path the search gave it last, and
    // shows that directory rather than the list of the one it left.
    ReadLeftWindow(false);
    GotoEntry = ActiveCount > 0 ? 1 : 0;
  }
  return found;
}

bool SearchArchives(std::string_view typed) {
  const std::string mask = ArchiveSearchMask();
  if (mask.empty()) return false;
  const PString<79> previousPath = Settings.LeftPathSpec;
  CurrentPlace place;
  place.Remember();
  const SearchTarget target = ParseSearchName(typed, LeftDriveLetter());
  const bool zip = Settings.ArchiveSystem == KindPkzip;
  MemberTable.IsZip = zip;
  SearchStop = false;
  bool found = false, going = !target.Name.empty();
  ViewerTags tags;
  for (std::size_t d = 0; going && d < target.Drives.size(); ++d) {
    const char drive = target.Drives[d];
    if (!DriveReadable(drive)) continue;
    SetLeftPath(WithBackslash(DosCurDirOf(drive - 'A' + 1)) + "*.*");
    ShowSearching(drive, target.Name);
    ReadLeftTree();
    for (std::uint16_t k = 1; going && k <= ActiveDirCount; ++k)
      going = SearchDirectoryArchives(SlotDirectory(k, drive), mask, target.Name, zip, found, tags);
  }
  SetLeftPath(previousPath.View());
  ReadLeftTree();
  place.PutBack();
  tags.PutBack();
  return found;
}
