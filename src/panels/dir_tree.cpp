#include "panels/dir_tree.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "core/settings.h"
#include "core/dir_catalog.h"
#include "core/file_list.h"
#include "core/program_state.h"
#include "core/sort.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_find.h"
#include "platform/host/dos_folder_id.h"

bool DirRescanPending = false;
std::uint8_t* ActiveDirList = nullptr;
std::uint16_t ActiveDirCount = 0;

namespace {

constexpr std::uint8_t DirectoryAttr = 0x10;
constexpr std::size_t SortKeyOffset = 1;
constexpr std::size_t SortKeyLength = 63;

// What a list was last filled for. Kept by the list's address, because exchanging the windows
// moves the lists (and their flags) between the windows.
struct ListRecord {
  const std::uint8_t* List = nullptr;
  char Drive = 0;
  // The catalogue could not be written after the last walk: walk again next time rather
  // than read an older catalogue back.
  bool WalkAgain = false;
};
ListRecord Records[2];

ListRecord& RecordOf(const std::uint8_t* list) {
  for (ListRecord& r : Records)
    if (r.List == list) return r;
  // A list placed anew (a new run of start-up): take a record that serves neither window.
  for (ListRecord& r : Records) {
    if (r.List != LeftPanel.DirList && r.List != RightPanel.DirList) {
      r = ListRecord{list, 0, false};
      return r;
    }
  }
  Records[0] = ListRecord{list, 0, false};
  return Records[0];
}

Panel& PanelOfSide(bool right) { return right ? RightPanel : LeftPanel; }
PString<79>& PathSpecOfSide(bool right) { return right ? Settings.RightPathSpec : Settings.LeftPathSpec; }
bool& StaleFlagOf(bool right) { return right ? RightDirListStale : LeftDirListStale; }

char DriveLetterOf(std::string_view pathSpec) {
  return pathSpec.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(pathSpec[0])));
}

// The host folders the running walk went into. A link to a folder already walked (one above
// it, as /usr/bin/X11 -> ., or a second way to the same folder) is listed but not walked
// again: the tree stays finite and the slots go to folders not yet seen.
std::set<DosFolderId> Walked;

bool FirstWalk(const std::string& dir) {
  DosFolderId id;
  // A folder the host cannot name is walked as DOS would walk it.
  return !DosFolderIdentity(dir, id) || Walked.insert(id).second;
}

// DOS keeps a current directory of at most 64 characters: a deeper one has no slot and
// could not be chosen, so it is neither listed nor walked.
void ScanDirectory(const std::string& dir) {
  DosSearchRec rec;
  if (DosFindFirst(dir + "\\*.*", DirectoryAttr, rec) != 0) return;
  do {
    if (ActiveDirCount >= Settings.DirLimitInUse) return;
    if (rec.Attr != DirectoryAttr || rec.Name[0] == '.') continue;
    std::string path = dir + "\\" + rec.Name;
    if (path.size() > DirSlotTextLength) continue;
    ++ActiveDirCount;
    SetSlotText(ActiveDirList, ActiveDirCount, path);
    if (FirstWalk(path)) ScanDirectory(path);
  } while (DosFindNext(rec) == 0);
}

void WalkAndWrite(bool& loaded, const PString<79>& pathSpec, ListRecord& record) {
  ScanTree(pathSpec.View().substr(0, 2));
  FinishTree();
  loaded = WriteDirCatalog(DirCatalogPath(pathSpec.View()), ActiveDirList, ActiveDirCount);
  record.WalkAgain = !loaded;
}

}  // namespace

void ScanTree(std::string_view drive) {
  ActiveDirCount = 1;
  SetSlotText(ActiveDirList, 1, "0");
  Walked.clear();
  FirstWalk(std::string(drive) + "\\");
  ScanDirectory(std::string(drive));
  Walked.clear();
}

void FinishTree() {
  (RightWindowActive ? RightPanel : LeftPanel).DirCount = ActiveDirCount;
  if (ActiveDirCount == 0) return;
  if (ActiveDirCount > 2)
    SortRecords(ActiveDirList + DirSlotSize, DirSlotSize, ActiveDirCount - 1u, SortKeyOffset, SortKeyLength, true);
  SetSlotText(ActiveDirList, 1, RootSlotText);
}

void LoadOrScanTree(bool& loaded, const PString<79>& pathSpec, std::uint16_t& count) {
  ListRecord& record = RecordOf(ActiveDirList);
  record.Drive = DriveLetterOf(pathSpec.View());
  ActiveDirCount = count;
  if (!IsFixedDisk(record.Drive)) {
    // A floppy or a network drive is walked and nothing is written to it.
    ScanTree(pathSpec.View().substr(0, 2));
    FinishTree();
    loaded = true;
  } else if (DirRescanPending || record.WalkAgain) {
    WalkAndWrite(loaded, pathSpec, record);
  } else if (!loaded) {
    std::uint16_t read = 0;
    CatalogRead result = ReadDirCatalog(DirCatalogPath(pathSpec.View()), ActiveDirList, Settings.DirLimitInUse, read);
    if (result == CatalogRead::NotOpened || read == 0) {
      // Missing, or too short to hold even the root's slot: a walk makes it anew.
      WalkAndWrite(loaded, pathSpec, record);
    } else {
      ActiveDirCount = read;
      FinishTree();
      loaded = result == CatalogRead::Read;
    }
  }
  count = ActiveDirCount;
}

void ShowDirectoryList() {
  const bool right = RightWindowActive;
  Panel& panel = PanelOfSide(right);
  // Entering from the file view keeps the file view to come back to; a rescan from inside
  // the directory view must not overwrite it with the directory figures.
  if (!DirectoryView) {
    panel.Count = ActiveCount;
    panel.SavedCursor = CursorIndex;
  }
  ActiveDirList = panel.DirList;
  ActiveDirCount = panel.DirCount;
  if (!ActiveDirList) {
    ActiveDirCount = panel.DirCount = 0;
    return;
  }
  bool loaded = DirListLoaded(right);
  if (loaded && !DirRescanPending) return;
  std::uint16_t count = std::min<std::uint16_t>(ActiveDirCount, Settings.DirLimitInUse);
  LoadOrScanTree(loaded, PathSpecOfSide(right), count);
  panel.DirCount = count;
  StaleFlagOf(right) = !loaded;
}

bool DirListLoaded(bool right) {
  const Panel& panel = PanelOfSide(right);
  if (StaleFlagOf(right) || !panel.DirList) return false;
  return RecordOf(panel.DirList).Drive == DriveLetterOf(PathSpecOfSide(right).View());
}

void SetDirListLoaded(bool right, bool loaded) {
  StaleFlagOf(right) = !loaded;
  if (loaded && PanelOfSide(right).DirList)
    RecordOf(PanelOfSide(right).DirList).Drive = DriveLetterOf(PathSpecOfSide(right).View());
}

void MarkDirListNotRead(bool right) {
  Panel& panel = PanelOfSide(right);
  if (panel.DirList) SetSlotText(panel.DirList, 1, NotGotSlotText);
  panel.DirCount = 0;
  panel.DirSavedCursor = 1;
  StaleFlagOf(right) = true;
}
