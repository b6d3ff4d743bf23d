// The file lists: storage, directory reading under the mask lists, and the left window's tags.
#include "core/file_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "core/sort.h"
#include "platform/dos_errors.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_find.h"
#include "platform/strings.h"

// Files stays null until PlaceListsInFrame or PlaceListsOnHeap sets it. ReadPanel and TaggedNames
// tell the left list from the right by comparing a list's address with Files.
Panel LeftPanel;
Panel RightPanel;

FileEntry* ActiveList = nullptr;
std::uint16_t ActiveCount = 0;
std::uint16_t CursorIndex = 0;
bool RightWindowActive = false;
bool DirectoryView = false;
std::uint16_t PendingCursor = 0;

std::uint8_t* TagFlags = nullptr;
std::uint16_t TaggedFileCount = 0;
std::uint64_t TaggedBytes = 0;
std::uint16_t ClusterSize = 0;

namespace {

// F7h is every attribute bit but 08h, the DOS volume label. Hidden, system and directory entries
// are therefore asked for here, and Listed decides which of them are kept.
constexpr std::uint8_t SearchAllButVolume = 0xF7;
constexpr std::uint16_t FirstCriticalResult = 150;
constexpr std::uint16_t LastCriticalResult = 162;
constexpr std::uint32_t FrameSize = 65536;

// The list ReadPanel is filling.
FileEntry* FillList = nullptr;
// ReadPanel resets the fill state before a read, and ReadDirectoryPattern adds to it once per
// pattern, so several masks fill one list. One read must end before another starts.
std::uint16_t FillCount = 0;
std::uint16_t FillError = 0;
bool FillCut = false;

// Name and extension bytes: what tells the entries of one list apart.
using NameKey = std::array<char, sizeof(FileEntry::Name) + sizeof(FileEntry::Ext)>;

// The zero padding is copied too, so two keys are equal exactly when name and extension match byte
// for byte.
NameKey KeyOf(const FileEntry& entry) {
  NameKey key;
  std::memcpy(key.data(), entry.Name, sizeof entry.Name);
  std::memcpy(key.data() + sizeof entry.Name, entry.Ext, sizeof entry.Ext);
  return key;
}

constexpr std::uint32_t SizeCeiling = 0xFFFFFFFFu;

// The sizes that do not fit the record, for the entries of both lists that have one.
struct LargeSize {
  const FileEntry* List;
  NameKey Key;
  std::uint64_t Size;
};
// ReadPanel drops a list's records before filling that list again and FillEntry adds the new ones;
// the other list's stay. A record is found by list and name, not by position, so sorting the
// entries does not upset it.
std::vector<LargeSize> LargeSizes;

const FileEntry* ListHolding(const FileEntry& entry) {
  for (const FileEntry* list : {LeftPanel.Files, RightPanel.Files}) {
    if (!list) continue;
    // The built-in < on pointers into different arrays has no specified result. The std function
    // objects give a total order, so the range test also holds for an entry that lies in neither
    // list.
    if (std::less_equal<const FileEntry*>()(list, &entry) &&
        std::less<const FileEntry*>()(&entry, list + Settings.FileLimitInUse))
      return list;
  }
  return nullptr;
}

// The default hook does nothing, so ClearTags can call ClearTagsScreen without testing for null.
void NoScreenSide() {}
ClearTagsHook ClearTagsScreen = NoScreenSide;

// Hidden and system entries stay out unless asked for: hidden, system, or both, with or
// without read-only (read-only and hidden together is listed). The directory bit does not
// count, so a hidden folder (.config as 12h) stays out like a hidden file.
bool HiddenOrSystem(std::uint8_t attr) {
  switch (attr & 0x07) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: return true;
    default: return false;
  }
}

bool Listed(const DosSearchRec& rec) {
  if (rec.Name[0] == '.') return false;  // "." and ".."
  if (rec.Attr == 0x10) return false;    // a plain directory; with the archive bit it is listed
  if (!Settings.IncludeHidden && HiddenOrSystem(rec.Attr)) return false;
  return true;
}

void FillEntry(FileEntry& entry, const DosSearchRec& rec) {
  // Zeroed first because the copies below write only the characters present; KeyOf compares the
  // padding and EntryFileName skips it.
  entry = FileEntry{};
  entry.Attr = rec.Attr;
  entry.Time = rec.Time;
  entry.Date = rec.Date;
  entry.Size = rec.Size;
  std::string_view name(rec.Name, strnlen(rec.Name, sizeof rec.Name));
  // Split at the first dot: "README.TXT" gives "README" and "TXT". Without a dot, find returns
  // npos, substr takes the whole name as base, and the extension is empty.
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::memcpy(entry.Name, base.data(), std::min(base.size(), sizeof entry.Name));
  std::memcpy(entry.Ext, ext.data(), std::min(ext.size(), sizeof entry.Ext));
  // Recorded under FillList because both windows may list the same name with different sizes.
  if (rec.HostSize > SizeCeiling) LargeSizes.push_back({FillList, KeyOf(entry), rec.HostSize});
}

// The names tagged in the left list, when it is read again from the same directory.
std::vector<NameKey> TaggedNames(const FileEntry* list, const std::string& directory) {
  std::vector<NameKey> names;
  // Must run before ReadPanel zeroes the list, since a flag only gives a position and the name is
  // still in the entry. An empty result makes TagByName drop all tags.
  if (list != LeftPanel.Files || !TagFlags || directory != LeftPanel.Directory) return names;
  for (std::uint32_t i = 0; i < Settings.FileLimitInUse; ++i)
    if (TagFlags[i]) names.push_back(KeyOf(list[i]));
  // TagByName looks names up with binary_search, which needs them sorted.
  std::sort(names.begin(), names.end());
  return names;
}

void TagByName(const std::vector<NameKey>& names, std::uint16_t count) {
  // The old flags stand for positions in the previous reading, so all go before any is set again.
  std::memset(TagFlags, 0, Settings.FileLimitInUse);
  for (std::uint16_t i = 0; i < count; ++i)
    if (std::binary_search(names.begin(), names.end(), KeyOf(LeftPanel.Files[i]))) TagFlags[i] = 1;
  ReapplyTags(count);
}

// Returns the block at the running address and moves that address past the block and its gap:
// 22000 bytes move it by 22004.
std::uint8_t* Carve(std::uint8_t*& at, std::size_t bytes) {
  std::uint8_t* block = at;
  at += bytes + ListGap;
  return block;
}

}  // namespace

std::string EntryFileName(const FileEntry& entry) {
  std::string name;
  for (char ch : entry.Name)
    if (ch) name += ch;
  name += '.';
  for (char ch : entry.Ext)
    if (ch) name += ch;
  return name;
}

std::uint64_t ClusterRounded(std::uint64_t size) {
  if (ClusterSize == 0) return size;
  // With clusters of 512 bytes, a size of 1000 gives 1 x 512 = 512, and the remainder adds one
  // cluster: 1024. A size of 1024 or 0 stays as it is.
  std::uint64_t rounded = size / ClusterSize * ClusterSize;
  return size % ClusterSize ? rounded + ClusterSize : rounded;
}

std::uint64_t EntrySize(const FileEntry& entry) {
  // Only a Size at the ceiling can have a record in LargeSizes. A file of 5,000,000,000 bytes is
  // found there; one of exactly FFFFFFFFh bytes has no record and falls through to its Size.
  if (entry.Size != SizeCeiling) return entry.Size;
  const FileEntry* list = ListHolding(entry);
  if (!list) return entry.Size;
  const NameKey key = KeyOf(entry);
  for (const LargeSize& large : LargeSizes)
    if (large.List == list && large.Key == key) return large.Size;
  return entry.Size;
}

bool ListsFitFrame(std::uint32_t files, std::uint32_t dirs) {
  const std::size_t fileBytes = std::size_t(files) * sizeof(FileEntry);
  const std::size_t dirBytes = std::size_t(dirs) * DirSlotSize;
  // The gap after the last list need not fit, hence the subtraction. For 1000 files and 100
  // directories: 2 x 22004 + 2 x 6504 - 4 = 57012, which fits.
  return 2 * (fileBytes + ListGap) + 2 * (dirBytes + ListGap) - ListGap <= FrameSize;
}

bool PlaceListsInFrame(std::uint8_t* frame) {
  const std::size_t files = std::size_t(Settings.FileLimitEms) * sizeof(FileEntry);
  const std::size_t dirs = std::size_t(Settings.DirLimitEms) * DirSlotSize;
  // Limits raised past what 64 KB holds would run the lists off the frame.
  if (!frame || !ListsFitFrame(Settings.FileLimitEms, Settings.DirLimitEms)) return false;
  std::uint8_t* at = frame;
  LeftPanel.Files = reinterpret_cast<FileEntry*>(Carve(at, files));
  RightPanel.Files = reinterpret_cast<FileEntry*>(Carve(at, files));
  LeftPanel.DirList = Carve(at, dirs);
  RightPanel.DirList = Carve(at, dirs);
  return true;
}

namespace {

// File lists and tag flags sized past the DOS machine's limits live in the host's memory;
// the ones placed there last, freed when the lists are placed again (tests).
bool OnHost(std::uint32_t limit) { return limit > DosLimitMaximum; }
struct HostBlock {
  void* Block = nullptr;
  std::uint32_t Size = 0;
};
HostBlock HostFileLists[2];
HostBlock HostTagFlags;

void ReleaseHostBlock(HostBlock& held) {
  FreeListMem(held.Block, held.Size, true);
  held = {};
}

}  // namespace

bool PlaceListsOnHeap() {
  const std::uint32_t files = std::uint32_t(Settings.FileLimitInUse) * sizeof(FileEntry) + ListGap;
  const std::uint32_t dirs = std::uint32_t(Settings.DirLimitInUse) * DirSlotSize + ListGap;
  const bool host = OnHost(Settings.FileLimitInUse);
  for (HostBlock& held : HostFileLists) ReleaseHostBlock(held);
  void* blocks[4] = {GetListMem(files, host), GetListMem(files, host), GetMem(dirs), GetMem(dirs)};
  // All four blocks or none: on a failure the blocks go back with the sizes they were asked for,
  // and the panels are not changed.
  if (!blocks[0] || !blocks[1] || !blocks[2] || !blocks[3]) {
    for (int i = 0; i < 2; ++i) FreeListMem(blocks[i], files, host);
    for (int i = 2; i < 4; ++i) FreeMem(blocks[i], dirs);
    return false;
  }
  if (host)
    for (int i = 0; i < 2; ++i) HostFileLists[i] = {blocks[i], files};
  LeftPanel.Files = static_cast<FileEntry*>(blocks[0]);
  RightPanel.Files = static_cast<FileEntry*>(blocks[1]);
  LeftPanel.DirList = static_cast<std::uint8_t*>(blocks[2]);
  RightPanel.DirList = static_cast<std::uint8_t*>(blocks[3]);
  std::memset(blocks[0], 0, files);
  std::memset(blocks[1], 0, files);
  return true;
}

bool AllocateTagFlags() {
  // A limit of 0 still asks for one byte, because a null TagFlags is reported as failure below.
  std::uint32_t size = std::max<std::uint32_t>(Settings.FileLimitInUse, 1);
  const bool host = OnHost(size);
  ReleaseHostBlock(HostTagFlags);
  TagFlags = static_cast<std::uint8_t*>(GetListMem(size, host));
  if (TagFlags && host) HostTagFlags = {TagFlags, size};
  if (TagFlags) std::memset(TagFlags, 0, size);
  return TagFlags != nullptr;
}

void ReadDirectoryPattern(const PString<79>& pathSpec) {
  DosSearchRec rec;
  std::uint16_t result = DosFindFirst(pathSpec.Str(), SearchAllButVolume, rec);
  if (result >= FirstCriticalResult && result <= LastCriticalResult) {
    // Shown in the critical-error form, so the box names the failure ("Drive not ready.").
    std::uint16_t critical = result - FirstCriticalResult;
    // Result 152 gives 2 and is reported as 0200h; 150 gives 0, which is replaced by
    // CritWriteProtected before the shift. Any other nonzero result just ends the pattern and
    // leaves FillError at 0.
    ReportError(std::uint16_t((critical == 0 ? CritWriteProtected : critical) << 8));
    FillError = result;
    return;
  }
  const std::uint16_t limit = Settings.FileLimitInUse;
  // A pattern that starts with the list full has its first match still to look at.
  bool pending = FillCount >= limit;
  while (result == 0 && FillCount < limit) {
    if (Listed(rec)) FillEntry(FillList[FillCount++], rec);
    // No further match is fetched once the list is full; the check for a cut list below fetches it
    // itself and would otherwise miss one.
    if (FillCount < limit) result = DosFindNext(rec);
  }
  // At the limit, one more match that would be listed means the list was cut; the window
  // says so.
  if (FillCount < limit || FillCut || result != 0) return;
  // With the list full from the start, rec holds a match nobody has looked at. If the list filled
  // up in the loop above, rec is already in it and must not count as cut.
  if (pending && Listed(rec)) {
    FillCut = true;
    return;
  }
  while (!FillCut && DosFindNext(rec) == 0) FillCut = Listed(rec);
}

std::uint16_t ReadPanel(PString<79>& pathSpec, FileEntry* list, std::uint16_t& error, bool sort) {
  // Taken before the mask loop rewrites pathSpec, and in upper case so that the same directory
  // compares equal at the next read.
  const std::string directory = ToUpper(DirectoryPart(pathSpec));
  const std::vector<NameKey> tagged = TaggedNames(list, directory);
  std::erase_if(LargeSizes, [list](const LargeSize& large) { return large.List == list; });
  std::memset(list, 0, std::size_t(Settings.FileLimitInUse) * sizeof(FileEntry));
  FillList = list;
  FillCount = 0;
  FillError = 0;
  FillCut = false;
  const MaskSlot* masks = list == LeftPanel.Files ? Settings.LeftMaskList : Settings.RightMaskList;

  if (masks[0].Enabled && masks[0].Mask.View() == "*.*") {
    ReadDirectoryPattern(pathSpec);
  } else {
    // A full list does not end the loop: the later masks can still show that files were left out.
    // A critical error does.
    for (int slot = 0; slot < MaskSlotCount && FillError == 0; ++slot) {
      if (!masks[slot].Enabled) continue;
      // pathSpec is the caller's own string, so it comes back holding the last mask searched.
      pathSpec = WithBackslash(DirectoryPart(pathSpec)) + masks[slot].Mask.Str();
      ReadDirectoryPattern(pathSpec);
    }
  }
  if (FillCount > 1 && sort) SortFileList(list, FillCount);
  error = FillError;
  FillList = nullptr;
  for (Panel* panel : {&LeftPanel, &RightPanel}) {
    if (panel->Files != list) continue;
    panel->Cut = FillCut;
    panel->Directory = directory;
  }
  // Comes after the sort because flags go by position. For another directory the names are empty,
  // which clears the flags and totals.
  if (list == LeftPanel.Files && TagFlags) TagByName(tagged, FillCount);
  return FillCount;
}

void TagCurrent() {
  // CursorIndex counts from 1 and 0 means no line yet. The left list must be the active one, as
  // TagFlags belongs to it while the entry comes from ActiveList.
  if (!ActiveList || !TagFlags || CursorIndex == 0 || CursorIndex > ActiveCount) return;
  if (TagFlags[CursorIndex - 1]) return;  // counted once only
  FileEntry& entry = ActiveList[CursorIndex - 1];
  TagFlags[CursorIndex - 1] = 1;
  ++TaggedFileCount;
  TaggedBytes += ClusterRounded(EntrySize(entry));
  entry.Mark = TagMark;
}

void UntagCurrent() {
  if (!ActiveList || !TagFlags || CursorIndex == 0 || CursorIndex > ActiveCount) return;
  if (!TagFlags[CursorIndex - 1]) return;
  FileEntry& entry = ActiveList[CursorIndex - 1];
  entry.Mark = 0;
  TagFlags[CursorIndex - 1] = 0;
  --TaggedFileCount;
  // Takes off what TagCurrent added, so ClusterSize must be the same as when the tag was counted;
  // ReapplyTags recounts with the present one.
  TaggedBytes -= ClusterRounded(EntrySize(entry));
}

void ClearTags() {
  if (ActiveList)
    for (std::uint16_t i = 0; i < ActiveCount; ++i) ActiveList[i].Mark = 0;
  if (TagFlags) std::memset(TagFlags, 0, Settings.FileLimitInUse);
  if (PendingCursor) {
    CursorIndex = PendingCursor;
    PendingCursor = 0;
  }
  TaggedFileCount = 0;
  TaggedBytes = 0;
  // Called last, so the hook finds the cursor restored and the totals at zero.
  ClearTagsScreen();
}

void ReapplyTags(std::uint16_t count) {
  TaggedFileCount = 0;
  TaggedBytes = 0;
  if (!TagFlags || !LeftPanel.Files) return;
  // Marks are only set here, never removed; ReadPanel's entries start with Mark at 0 because the
  // list was zeroed.
  for (std::uint16_t i = 0; i < count && i < Settings.FileLimitInUse; ++i) {
    if (!TagFlags[i]) continue;
    ++TaggedFileCount;
    TaggedBytes += ClusterRounded(EntrySize(LeftPanel.Files[i]));
    LeftPanel.Files[i].Mark = TagMark;
  }
}

void SetClearTagsHook(ClearTagsHook hook) { ClearTagsScreen = hook ? hook : NoScreenSide; }

std::vector<std::string> TaggedHostFiles(std::uint16_t n) {
  // Entry i goes to hosts[i - 1]. Entries that are untagged, past the list's count or without a
  // host path keep an empty string, so positions still match.
  std::vector<std::string> hosts(n);
  const std::string dir = WithBackslash(DirectoryPart(Settings.LeftPathSpec.View()));
  for (std::uint16_t i = 1; i <= n && i <= LeftPanel.Count; ++i) {
    if (!TagFlags || i > Settings.FileLimitInUse || !TagFlags[i - 1]) continue;
    std::string host;
    if (DosToHostPath(dir + EntryFileName(LeftPanel.Files[i - 1]), host, true) == 0) hosts[i - 1] = host;
  }
  return hosts;
}

std::string LeftNameNow(const std::vector<std::string>& hostFiles, std::uint16_t i) {
  if (i < 1 || i > hostFiles.size()) return {};
  const std::string dos = CurrentDosPath(hostFiles[i - 1]);
  if (dos.empty()) return dos;
  // As EntryFileName writes it: a name without an extension keeps its dot.
  std::string name = FileNamePart(dos);
  if (name.find('.') == std::string::npos) name += '.';
  return name;
}
