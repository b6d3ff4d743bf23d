// The name questions: an archive file, the editor, the drive list, the temporary directory
// and the program's own name.
#include <algorithm>
#include <array>

#include "core/settings.h"
#include "core/archive_run.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_find.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "ui/key_set.h"

namespace {

// The values index NameModes, so the two must keep the same order.
enum NameMode { ArchiveName = 0, EditorFile = 1, DriveListEntry = 2, TempDirectory = 3, ProgramFile = 4 };

struct NameModeInfo {
  const char* Title;
  const char* Label;
  std::uint8_t Top;
  std::uint8_t MaxLength;
};

constexpr std::array<NameModeInfo, 5> NameModes{{
    {" Name Archive File ", "Archive file name (no path name or EXT)", 16, 8},
    {" Define EDITOR File ", "EDITOR file name (no path name or EXT)", 8, 8},
    {" Edit Drive List ", "Valid drive list ", 8, 26},
    {" Temporary Directory ", " Temporary Directory ", 8, 48},
    {" Program File Name ", "Program name ", 16, 8},
}};

// A drive list names drives by their letters; blanks may stand between them.
bool IsDriveList(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// What a mode takes beyond a device name, and what the refusal says.
struct EntryRule {
  bool (*Takes)(std::string_view);
  const char* Refusal;
};
constexpr const char* BaseNameRefusal = "A name of up to 8 letters or digits, no path or extension.";
constexpr std::array<EntryRule, 5> EntryRules{{
    {IsDosBaseName, BaseNameRefusal},
    {nullptr, nullptr},
    {IsDriveList, "Drive letters A to Z only, blanks between them allowed."},
    {nullptr, nullptr},
    {IsDosBaseName, BaseNameRefusal},
}};

constexpr std::uint8_t ControlCharAttr = 5;
// DOS attribute bits 1, 2 and 4. A search with them finds ordinary files as well as read-only,
// hidden and system ones, but no directories.
constexpr std::uint8_t FindReadOnlyHiddenSystem = 0x07;

// The extension an archive of the active system has; empty when none is chosen.
std::string ArchiveExtension() {
  static constexpr std::array<const char*, 6> Extensions{".ARC", ".ZIP", ".PAK", ".ARC", ".ARC", ""};
  std::uint8_t system = Settings.ArchiveSystem;
  return system < Extensions.size() ? Extensions[system] : "";
}

std::string CurrentValue(int mode) {
  switch (mode) {
    case EditorFile: return Settings.EditorName.Str();
    case DriveListEntry: return Settings.DriveList.Str();
    case TempDirectory: return Settings.TempDir.Str();
    case ProgramFile: return Settings.ProgramName.Str();
    default: return "";
  }
}

std::string ProposedArchiveName() {
  if (CheckedArchiveProposed) return CheckedArchive.Str();
  return ArchiveNameHint.Str();
}

bool ArchiveExists(const std::string& path) {
  DosSearchRec rec;
  bool found = DosFindFirst(path, FindReadOnlyHiddenSystem, rec) == 0;
  TakeErrorCode();
  return found;
}

}  // namespace

void NameDialog(int mode, std::string& result, bool& ok) {
  ok = true;
  if (mode < 0 || mode >= static_cast<int>(NameModes.size())) {
    ok = false;
    result.clear();
    return;
  }
  const NameModeInfo& info = NameModes[static_cast<std::size_t>(mode)];
  EditorOptionsKept kept;
  DialogBox box;
  if (!OpenDialog(box, 8, info.Top, 72, static_cast<std::uint8_t>(info.Top + 9), 22, info.Title)) {
    ok = false;
    result = mode == ArchiveName ? "" : CurrentValue(mode);
    return;
  }
  std::string entry = mode == ArchiveName ? ProposedArchiveName() : CurrentValue(mode);
  PutWinText(info.Label, 2, 2, box.TextAttr);
  EditorOptions.UpperCaseKeys = true;
  EditorOptions.CursorAtEnd = true;
  if (mode == TempDirectory) {
    PutWinText("CAUTION!! READ THE DOCUMENTATION BEFORE USING THIS FEATURE!", 1, 2, box.TextAttr);
    RingBell();
  }
  const std::string rightDir = WithBackslash(DirectoryPart(Settings.RightPathSpec.View()));
  const std::string blankRow(static_cast<std::size_t>(72 - 8 - 1), ' ');
  bool refusalShown = false;
  while (true) {
    bool cancelled = false;
    EditLine("Entry? ", static_cast<std::uint8_t>(info.Top + 4), 10, info.MaxLength, box.TextAttr, DialogFieldAttr(),
             ControlCharAttr, cancelled, entry);
    if (cancelled || entry.empty()) {
      ok = false;
      if (mode == ArchiveName) {
        result.clear();
        ArchiveNameHint = "";
      } else if (mode == TempDirectory && !cancelled) {
        result.clear();
      } else {
        result = CurrentValue(mode);
      }
      break;
    }
    if (refusalShown) PutWinText(blankRow, 6, 1, box.TextAttr);
    refusalShown = false;
    // A device name stands for the device in every folder: asked again, as for "x.y".
    if (const std::string device = mode == DriveListEntry ? "" : DosDeviceIn(entry); !device.empty()) {
      Alarm();
      PutBoxText(box, device + " is a DOS device, not a file name.", 6, 2, box.TextAttr);
      refusalShown = true;
      continue;
    }
    // The archiver adds the system's extension to a plain name only: "x.y" or a path
    // would make an archive of another name or in another place; the program's name gets
    // ".EXE" the same way. A drive list holds letters only.
    if (const EntryRule& rule = EntryRules[static_cast<std::size_t>(mode)]; rule.Takes && !rule.Takes(entry)) {
      Alarm();
      PutBoxText(box, rule.Refusal, 6, 2, box.TextAttr);
      refusalShown = true;
      continue;
    }
    if (mode != ArchiveName) {
      result = entry;
      break;
    }
    // The archive the newer-file check proposed is the one to update: no question.
    bool proposed = CheckedArchiveProposed && entry == CheckedArchive.View();
    if (!proposed && ArchiveExists(rightDir + entry + ArchiveExtension())) {
      PutBoxText(box, entry + " exists in " + DirectoryPart(Settings.RightPathSpec.View()), 6, 2, box.TextAttr);
      std::uint8_t key = 0;
      AskKey("ESC aborts, <R>e-enter name, <O>k to update/refresh", box.Row(7), box.Column(2), box.TextAttr,
             MakeKeySet({KeyEsc, 'O', 'R'}), key);
      // Both rows blanked whole, so that no part of the question stays behind.
      PutWinText(blankRow, 6, 1, box.TextAttr);
      PutWinText(blankRow, 7, 1, box.TextAttr);
      if (key == 'R') continue;
      if (key == KeyEsc) {
        ok = false;
        result.clear();
        break;
      }
    }
    result = rightDir + entry;
    break;
  }
  CloseDialog(box);
}
