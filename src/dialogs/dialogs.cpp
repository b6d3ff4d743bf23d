// The line-entry dialogs: a new directory, the archive password and the default paths.
#include "dialogs/dialogs.h"

#include <algorithm>

#include "core/settings.h"
#include "core/dir_catalog.h"
#include "core/file_list.h"
#include "dialogs/dialog_frame.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_file.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "ui/key_set.h"

namespace {

constexpr std::uint8_t SmallDialogAttrs = 22;
constexpr std::uint8_t PathDialogAttrs = 52;
constexpr std::uint8_t InstructionAttr = 0x1F;
constexpr std::uint8_t DirectoryNameLength = 50;
constexpr std::uint8_t PasswordLength = 30;
constexpr std::uint8_t StartPathLength = 60;

// Y, N or Esc, either case; the answer upper-cased.
std::uint8_t AskYesNoEsc(std::string_view prompt, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  std::uint8_t key = 0;
  AskKey(prompt, row, column, attr, MakeKeySet({'Y', 'N', KeyEsc}), key);
  return key;
}

// A typed start path loses its trailing backslash unless it is a root ("C:\" keeps it).
std::string WithoutTrailingBackslash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool CreateDirectoryDialog(std::uint16_t slot) {
  EditorOptionsKept kept;
  DialogBox box;
  if (!OpenDialog(box, 10, 8, 70, 17, SmallDialogAttrs, " Create Directory ")) return false;
  PutWinText("Enter valid FULL DOS directory path name", 2, 2, InstructionAttr);
  EditorOptions.UpperCaseKeys = true;
  bool made = false;
  while (true) {
    std::string name;
    bool cancelled = false;
    EditLine("Name? ", 12, 12, DirectoryNameLength, box.TextAttr, DialogFieldAttr(), DialogFieldAttr(), cancelled,
             name);
    if (cancelled || name.empty()) break;
    // A name from the root is made, and kept, on the active window's drive, not on
    // whichever drive DOS has current.
    const PString<79>& spec = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
    std::string full = name.front() == '\\' ? std::string(spec.View().substr(0, 2)) + name : name;
    // The host would make any name; DOS makes only 8.3 names, and so do we.
    if (IsDosDirectoryPath(name) && DosDeviceIn(name).empty() && DosMkDir(full) == 0) {
      TakeErrorCode();
      std::uint8_t* list = (RightWindowActive ? RightPanel : LeftPanel).DirList;
      if (list && slot >= 1 && slot <= Settings.DirLimitInUse) SetSlotText(list, slot, full);
      made = true;
      break;
    }
    TakeErrorCode();
    // DOS would take a device name for the device: it is never made as a directory.
    const std::string device = DosDeviceIn(name);
    PutBoxText(box, device.empty() ? "ERROR creating " + name : device + " is a DOS device, not a directory name.", 6,
               2, box.TextAttr);
    RingBell();
    if (AskYesNoEsc("Try again (Y/N)? ", box.Row(7), box.Column(2), box.TextAttr) != 'Y') break;
    ClearWindow();
  }
  CloseDialog(box);
  return made;
}

void PasswordDialog() {
  EditorOptionsKept kept;
  DialogBox box;
  if (!OpenDialog(box, 8, 8, 72, 17, SmallDialogAttrs, " Define Password ")) return;
  // The password keeps its case; the field never shows it.
  EditorOptions.UpperCaseKeys = false;
  EditorOptions.CursorAtEnd = true;
  EditorOptions.ShowAsterisks = true;
  std::string entry;
  bool accepted = false;
  while (!accepted) {
    PutWinText("Enter your PASSWORD, 30 characters maximum.", 2, 2, box.TextAttr);
    entry.clear();
    bool cancelled = false;
    EditLine("Password? ", 12, 10, PasswordLength, box.TextAttr, DialogFieldAttr(), DialogFieldAttr(), cancelled,
             entry);
    if (cancelled || entry.empty()) break;
    // The archivers take the password as part of one command word: a blank would split it,
    // and its second half would be taken for the archive's name.
    if (entry.find_first_of(" \t") != std::string::npos) {
      Alarm();
      ClearWindow();
      PutWinText("A password cannot hold blanks.", 6, 2, box.TextAttr);
      continue;
    }
    std::string question = "Is " + std::string(entry.size(), '*') + " okay (Y/N)?";
    // Esc keeps the entry as Y does.
    if (AskYesNoEsc(question, box.Row(6), box.Column(2), box.TextAttr) == 'N') {
      ClearWindow();
      continue;
    }
    accepted = true;
  }
  if (accepted) Settings.Password = ScrambleText(entry);
  std::fill(entry.begin(), entry.end(), '\0');
  CloseDialog(box);
}

void PathDefaultsDialog() {
  EditorOptionsKept kept;
  DialogBox box;
  if (!OpenDialog(box, 3, 4, 77, 18, PathDialogAttrs, " Path Defaults ")) return;
  EditorOptions.UpperCaseKeys = true;
  while (true) {
    std::string left = Settings.LeftStartPath.Str();
    std::string right = Settings.RightStartPath.Str();
    PutWinText("Enter default start up path names.", 1, 2, box.TextAttr);
    PutWinText("[Blank entry defaults to current directory at runtime]", 2, 2, box.TextAttr);
    PutWinText("Left = SOURCE directory, Right = DESTINATION directory.", 4, 2, box.TextAttr);
    bool cancelled = false;
    // Esc only ends its own field.
    EditLine("Left:  ", 10, 5, StartPathLength, box.TextAttr, DialogFieldAttr(), DialogFieldAttr(), cancelled, left);
    EditLine("Right: ", 12, 5, StartPathLength, box.TextAttr, DialogFieldAttr(), DialogFieldAttr(), cancelled, right);
    left = WithoutTrailingBackslash(left);
    right = WithoutTrailingBackslash(right);
    PutText(left.empty() ? "Left  = CURRENT DIR AT RUNTIME" : "Left  = " + left, 14, 5, box.TextAttr);
    PutText(right.empty() ? "Right = CURRENT DIR AT RUNTIME" : "Right = " + right, 15, 5, box.TextAttr);
    std::uint8_t escape = 0;
    bool yes = AskYesNo("Are these OK (Y/N)? ", 17, 5, box.TextAttr, 'Y', escape);
    if (escape == KeyEsc) break;
    if (yes) {
      Settings.LeftStartPath = left;
      Settings.RightStartPath = right;
      break;
    }
    ClearWindow();
  }
  CloseDialog(box);
}
