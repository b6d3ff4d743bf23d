#include "app/archive_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "archive/archive_directory.h"
#include "archive/member_table.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/driver_flow.h"
#include "archivers/other_driver.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/host/dos.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "platform/strings.h"

namespace {

// strnlen stops at the end of the field, so an extension that fills Ext without a terminating NUL
// is still read correctly.
std::string ExtensionOf(const FileEntry& entry) { return std::string(entry.Ext, strnlen(entry.Ext, sizeof entry.Ext)); }

bool SameDirectory() { return LeftDirectory() == RightDirectory(); }

// The current drive and the current directories of it and of the left window's drive, so that
// a command run from the left window leaves both as they were.
struct DirectoryKept {
  int Drive = 0;
  std::string CurrentDir;
  std::string LeftDriveDir;

  // Must run before the matching Leave, which relies on what is saved here. Drives count from 0 in
  // DosSelectDrive but from 1 in DosCurDirOf, hence the + 1.
  void EnterLeft() {
    Drive = DosGetCurrentDrive();
    CurrentDir = DosCurDirOf(Drive + 1);
    const std::string left = LeftDirectory();
    if (left.size() >= 2 && left[1] == ':') {
      // Clearing bit 5 turns a lower-case letter into its capital: 'c' (0x63) becomes 'C' (0x43),
      // giving drive 2.
      int leftDrive = (left[0] & 0xDF) - 'A';
      LeftDriveDir = DosCurDirOf(leftDrive + 1);
      DosSelectDrive(leftDrive);
    }
    DosChDir(left);
    TakeErrorCode();
  }
  void Leave() {
    // The left drive's directory is put back first, before the original drive is selected and gets
    // its own directory back.
    if (!LeftDriveDir.empty()) DosChDir(LeftDriveDir);
    DosSelectDrive(Drive);
    if (!CurrentDir.empty()) DosChDir(CurrentDir);
    TakeErrorCode();
  }
};

void ResetTextWindow() {
  const PanelGeometry& g = ActiveGeometry();
  SetWindow(g.TextLeft, g.TextTop, g.TextRight, g.TextBottom);
}

void ResetLeftTextWindow() {
  const PanelGeometry& g = GeometryOf(false);
  SetWindow(g.TextLeft, g.TextTop, g.TextRight, g.TextBottom);
}

// The archives each system extracts, by extension; PAK reads ARC archives too. Anything else
// tagged (a text file, another system's archive) never reaches the archiver as an archive.
struct ExtractableKinds {
  std::uint8_t System;
  const char* Extensions[2];
};
constexpr ExtractableKinds Extractable[] = {
    {KindPkpak, {"ARC", nullptr}}, {KindPkzip, {"ZIP", nullptr}}, {KindPak, {"PAK", "ARC"}},
    {KindArca, {"ARC", nullptr}},  {KindArc, {"ARC", nullptr}},
};

// The row of the chosen system decides: with KindPak both PAK and ARC pass, with KindPkzip an ARC
// file is refused.
bool SystemCannotExtract(const FileEntry& entry) {
  const std::string ext = ExtensionOf(entry);
  for (const ExtractableKinds& kinds : Extractable) {
    if (kinds.System != Settings.ArchiveSystem) continue;
    for (const char* accepted : kinds.Extensions)
      if (accepted && ext == accepted) return false;
    return true;
  }
  return false;  // no system chosen: nothing runs
}

enum class OtherRun : std::uint8_t {
  None,  // nothing of another format was tagged
  Some,  // our extractor ran for the tagged archives of other formats; others are left tagged
  All,   // it took all there was: members tagged in the viewer of such an archive
};

// Members tagged in the viewer of an archive of another format, or the tagged archives of
// other formats among the left window's tags, to our extractor in a run of their own. The
// archives it took are untagged afterwards, the rest keep their tags.
OtherRun ExtractOtherArchives(std::uint16_t count) {
  if (ArchiveRun.TaggedCount > 0) {
    if (!MemberTable.IsOther) return OtherRun::None;
    OtherExtract(count);
    return OtherRun::All;
  }
  if (!TagFlags) return OtherRun::None;
  std::vector<std::uint8_t> rest(TagFlags, TagFlags + count);
  bool found = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!rest[i]) continue;
    const bool other = IsOtherArchiveEntry(ActiveList[i], false);
    found = found || other;
    if (other) rest[i] = 0;
  }
  if (!found) return OtherRun::None;
  for (std::uint16_t i = 0; i < count; ++i) TagFlags[i] = TagFlags[i] && !rest[i];
  OtherExtract(count);
  std::copy(rest.begin(), rest.end(), TagFlags);
  return OtherRun::Some;
}

// Cuts the stored name at its first NUL and then at 12 characters, the length of a full 8.3 name,
// so that it can be compared with EntryFileName.
std::string MemberNameForCheck(int k) {
  std::string name = MemberName(k);
  name = name.substr(0, name.find('\0'));
  return name.substr(0, 12);
}

// The host's own name of each left entry ("" where it has none): a member stored under that
// name is the entry's, whatever DOS name the window shows for it.
std::vector<std::string> LeftHostNames() {
  std::vector<std::string> names(LeftPanel.Count);
  const std::string folder = WithBackslash(LeftDirectory());
  for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i) {
    std::string host;
    if (DosToHostPath(folder + EntryFileName(LeftPanel.Files[i - 1]), host, true) == 0)
      names[i - 1] = host.substr(host.rfind('/') + 1);
  }
  return names;
}

// A member is a left entry's when it holds the entry's host name, or (an archive of DOS names)
// its DOS name exactly.
bool MemberIsEntry(int k, const std::string& memberHostName, const FileEntry& file, const std::string& fileHostName) {
  return (!fileHostName.empty() && memberHostName == fileHostName) || EntryFileName(file) == MemberNameForCheck(k);
}

std::uint32_t EntryDateTime(const FileEntry& entry) {
  // With the date in the high word, a plain integer comparison orders by day first and time
  // second: date 0x2A21 and time 0x6000 give 0x2A216000.
  return (static_cast<std::uint32_t>(entry.Date) << 16) | entry.Time;
}

}  // namespace

void CheckNewerFiles() {
  std::uint16_t first = NewerFileCheck();
  if (first == 0) {
    ShowInformation(3);
    return;
  }
  SwitchToLeft();
  ReapplyTagsAtRestart = true;
  GotoEntry = first;
  // The key's row cannot ask the loop for a restart: it restarts here, on the left window.
  ContinueAt(LoopNext::Restart, LeftPanel.Count);
}

LoopNext ArchiveCommand(bool singleArchives) {
  ArchiveRun.SingleArchives = singleArchives;
  if (TaggedFileCount == 0 && CursorIndex >= 1 && CursorIndex <= ActiveCount) {
    TagCurrent();
    std::string name = EntryFileName(ActiveList[CursorIndex - 1]);
    ArchiveNameHint = name.substr(0, name.find('.'));
  }
  if (ActiveCount == 0) {
    ArchiveRun.SingleArchives = false;
    return LoopNext::Redraw;
  }
  DirectoryKept kept;
  kept.EnterLeft();
  AddWithActiveSystem(ActiveCount);
  ResetTextWindow();
  if (ArchiveRun.AddRan) {
    if (ArchiveRun.FilesMoved || !Settings.KeepTags || SameDirectory()) ClearTags();
    ClearWindow();
    RefreshWindows(0);
  }
  StatusNeedsRedraw = true;
  ArchiveRun.AddRan = false;
  ArchiveRun.FilesMoved = false;
  Settings.HotArchiveSet = 0;
  // The newer-file check proposes its archive to one Archive command; CheckedArchive is the
  // viewer's full path again soon after and no name to offer.
  CheckedArchiveProposed = false;
  kept.Leave();
  ArchiveRun.SingleArchives = false;
  if (RightWindowActive) SwitchToLeft();
  return LoopNext::Redraw;
}

LoopNext UnArchiveCommand() {
  if (TaggedFileCount == 0) TagCurrent();
  std::uint16_t cursor = CursorIndex;
  DirectoryKept kept;
  kept.EnterLeft();
  // Archives of other formats go to our extractor first, whatever system is active; what else
  // is tagged then goes to the active system's menu as before.
  const OtherRun other = ExtractOtherArchives(ActiveCount);
  if (other != OtherRun::All) {
    for (std::uint16_t i = 1; i <= ActiveCount && TagFlags; ++i)
      if (TagFlags[i - 1] && SystemCannotExtract(ActiveList[i - 1])) TagFlags[i - 1] = 0;
    if (other == OtherRun::None || TaggedFilesAmong(ActiveCount) > 0) ExtractWithActiveSystem(ActiveCount);
  }
  ResetTextWindow();
  if (ArchiveRun.ExtractRan) {
    if (!Settings.KeepTags || SameDirectory()) ClearTags();
    ClearWindow();
    if (SameDirectory()) ClearTags();
    RefreshWindows(0);
  }
  ArchiveRun.ExtractRan = false;
  StatusNeedsRedraw = true;
  kept.Leave();
  if (RightWindowActive) SwitchToLeft();
  if (!Settings.KeepTags) ClearTags();
  if (cursor >= 1 && cursor <= ActiveCount) GotoEntry = cursor;
  return LoopNext::Redraw;
}

LoopNext UpdateHotArchives() {
  if (TaggedFileCount == 0) TagCurrent();
  std::uint16_t cursor = CursorIndex;
  RunUpdate(LeftPanel.Count, RightPanel.Count);
  RefreshWindows(1);
  // The right window was read again as the active one, its first page drawn with the cursor
  // on entry 1; the command belongs to the left, so the marker goes on that row as the focus
  // leaves it.
  CursorIndex = 1;
  PanelRow = 1;
  SwitchToLeft();
  ResetLeftTextWindow();
  if (cursor >= 1 && cursor <= ActiveCount) GotoEntry = cursor;
  return LoopNext::Redraw;
}

std::uint16_t NewerFileCheck() {
  if (CursorIndex < 1 || CursorIndex > ActiveCount) return 0;
  const FileEntry& archive = ActiveList[CursorIndex - 1];
  CheckedArchive = CutText(WithBackslash(RightDirectory()) + EntryFileName(archive), 79);
  std::int16_t members = ReadArchiveDirectory(CheckedArchive.Str());
  if (members <= 0) return 0;
  std::uint16_t first = 0;
  const std::vector<std::string> hostNames = LeftHostNames();
  for (int j = 1; j <= members; ++j) {
    const std::string memberHostName = MemberShownNameUtf8(j);
    const std::uint32_t memberTime = MemberDateTime(j);
    for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i) {
      FileEntry& file = LeftPanel.Files[i - 1];
      if (!MemberIsEntry(j, memberHostName, file, hostNames[i - 1]) || EntryDateTime(file) <= memberTime) continue;
      if (first == 0) Chime();
      if (TagFlags) TagFlags[i - 1] = 1;
      file.Mark = TagMark;
      if (first == 0) first = i;
      break;
    }
  }
  if (first == 0) return 0;
  CheckedArchiveProposed = true;
  std::string name = EntryFileName(archive);
  CheckedArchive = name.substr(0, name.find('.'));
  return first;
}

void SetArchiveDate(FileEntry& entry) {
  if (!IsArchiveEntry(entry)) return;
  CheckedArchive = CutText(WithBackslash(LeftDirectory()) + EntryFileName(entry), 79);
  std::int16_t members = ReadArchiveDirectory(CheckedArchive.Str());
  if (members <= 0) return;
  // Finds the latest packed time among the members, then splits it again: 0x2A216000 gives Date
  // 0x2A21 and Time 0x6000. An archive without readable members has returned above and keeps its
  // date.
  std::uint32_t newest = 0;
  for (int k = 1; k <= members; ++k) newest = std::max(newest, MemberDateTime(k));
  entry.Time = static_cast<std::uint16_t>(newest & 0xFFFF);
  entry.Date = static_cast<std::uint16_t>(newest >> 16);
  std::uint16_t handle = 0;
  if (DosOpen(CheckedArchive.Str(), DosOpenRead, handle) == 0) {
    DosSetFileTime(handle, newest);
    DosClose(handle);
  }
  TakeErrorCode();
}

LoopNext ArchiveDates() {
  if (TaggedFileCount == 0) {
    if (CursorIndex >= 1 && CursorIndex <= ActiveCount) SetArchiveDate(ActiveList[CursorIndex - 1]);
  } else {
    // SetArchiveDate passes over entries that are not archives, so mixed tags do no harm.
    for (std::uint16_t i = 1; i <= ActiveCount && TagFlags; ++i)
      if (TagFlags[i - 1]) SetArchiveDate(ActiveList[i - 1]);
  }
  if (!Settings.KeepTags) {
    ClearTags();
    RefreshWindows(2);
  }
  ShowInformation(1);
  return LoopNext::Redraw;
}

void InstallArchiveCommandHooks() { LoopHooks.UnArchive = UnArchiveCommand; }
