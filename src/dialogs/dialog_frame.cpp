/*
 * Opens, fills and closes the framed windows of the dialogs, and checks typed names against the
 * DOS 8.3 rules. OpenDialog sets up the DialogBox that PutBoxText measures against and CloseDialog
 * later releases, so it has to succeed first. The name checks work on upper-cased copies, so
 * either case passes and the caller's text stays as typed.
 */
#include "dialogs/dialog_frame.h"

#include <algorithm>
#include <string>

#include "core/settings.h"
#include "platform/host/dos_names.h"
#include "platform/screen/screen.h"
#include "platform/strings.h"
#include "ui/windows.h"

bool OpenDialog(DialogBox& box, std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t firstAttr, std::string_view title) {
  box = DialogBox{};
  box.Left = left;
  box.Top = top;
  box.Right = right;
  box.TextAttr = Settings.ColourAttrs[firstAttr];
  box.FrameAttr = Settings.ColourAttrs[firstAttr + 1];
  box.TitleAttr = Settings.ColourAttrs[firstAttr + 2];
  if (!CreateWindow(box.Window, left, top, right, bottom, true, true, false, box.TextAttr, box.FrameAttr, box.TitleAttr,
                    title))
    return false;
  // The window already exists here, so a failed open has to free it; the null pointer then makes a
  // later CloseDialog do nothing.
  if (!OpenWindow(box.Window)) {
    FreeWindow(box.Window);
    box.Window = nullptr;
    return false;
  }
  return true;
}

void CloseDialog(DialogBox& box) {
  if (!box.Window) return;
  CloseWindow();
  FreeWindow(box.Window);
  box.Window = nullptr;
}

void PutBoxText(const DialogBox& box, std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  // With Left 8, Right 72 and column 2 this gives 62 cells, ending at absolute column 71, just
  // inside the frame at 72.
  const int room = box.Right - box.Left - column;  // up to the column before the right frame
  if (room <= 0) return;
  PutWinText(CutInMiddle(text, static_cast<std::size_t>(room)), row, column, attr);
}

std::uint8_t DialogFieldAttr() { return ColourScreen ? 0x4F : 0x70; }

void RingBell() { WriteConsoleChar(7); }

namespace {

bool IsNameComponent(std::string_view part) {
  return part == "." || part == ".." || IsDos83Name(DosUpper(std::string(part)));
}

}  // namespace

bool IsDosBaseName(std::string_view text) {
  return text.find('.') == std::string_view::npos && IsDos83Name(DosUpper(std::string(text)));
}

bool IsDosDirectoryPath(std::string_view text) {
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':') {
    // Clearing bit 20h folds lower case to upper: 'c' (63h) becomes 'C' (43h).
    const char drive = static_cast<char>(rest[0] & ~0x20);
    if (drive < 'A' || drive > 'Z') return false;
    rest.remove_prefix(2);
  }
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  // A bare drive or root such as "C:\" names no directory and is refused.
  if (rest.empty()) return false;
  while (true) {
    const std::size_t cut = rest.find('\\');
    if (!IsNameComponent(rest.substr(0, cut))) return false;
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
}

std::string DosDeviceIn(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string part(path.substr(0, cut));
    if (IsDosDeviceName(part)) return DosUpper(part.substr(0, part.find('.')));
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return "";
}

bool IsDosMask(std::string_view text) {
  std::string name(text);
  // "*." matches the names without extension.
  if (!name.empty() && name.back() == '.' && std::count(name.begin(), name.end(), '.') == 1) name.pop_back();
  // A wildcard counts as one ordinary letter, so "*.TXT" is judged as "A.TXT".
  std::replace(name.begin(), name.end(), '*', 'A');
  std::replace(name.begin(), name.end(), '?', 'A');
  return IsDos83Name(DosUpper(name));
}
