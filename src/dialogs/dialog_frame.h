// What the small dialogs share: their framed window, the input-field colour, the line
// editor's switches kept for the caller, and the DOS bell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/line_editor.h"

struct TextWindow;

// A framed dialog window; texts go to window-relative rows and columns, the line editor to
// absolute ones (At).
struct DialogBox {
  TextWindow* Window = nullptr;
  std::uint8_t Left = 0, Top = 0, Right = 0;
  std::uint8_t TextAttr = 0, FrameAttr = 0, TitleAttr = 0;  // ColourAttrs values
  // Absolute screen row and column of the window-relative (row, column).
  std::uint8_t Row(std::uint8_t row) const { return static_cast<std::uint8_t>(Top + row); }
  std::uint8_t Column(std::uint8_t column) const { return static_cast<std::uint8_t>(Left + column); }
};

// Opens a cleared framed window in the ColourAttrs positions firstAttr to firstAttr + 2 (text,
// frame, title). False, nothing open, when memory runs short.
bool OpenDialog(DialogBox& box, std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t firstAttr, std::string_view title);
void CloseDialog(DialogBox& box);
// A text at a window-relative place, cut in the middle with a mark where it would run over
// the frame: what it names keeps its end (a file's name), and the window, once closed, has
// covered every cell written.
void PutBoxText(const DialogBox& box, std::string_view text, std::uint8_t row, std::uint8_t column, std::uint8_t attr);

// Input fields: 4Fh on a colour screen, 70h on monochrome.
std::uint8_t DialogFieldAttr();

// What the dialogs take, as DOS would: a file name without extension or path (an archive
// name); a directory path of drive, backslashes and 8.3 names ("." and ".." allowed); a file
// mask, an 8.3 name with "*" and "?" ("*." for names without extension). Either case.
bool IsDosBaseName(std::string_view text);
bool IsDosDirectoryPath(std::string_view text);
bool IsDosMask(std::string_view text);

// The first component of a name or path that is a DOS device name ("NUL" of "C:\X\NUL.ZIP"),
// upper-cased, without its extension; empty when there is none. DOS would take it for the
// device, so the dialogs never take it for a file or a directory.
std::string DosDeviceIn(std::string_view path);

// Character 7 to the standard output: the bell sounds whatever SoundOn says.
void RingBell();

// Keeps the line editor's switches of the caller and gives them back on leaving.
class EditorOptionsKept {
 public:
  EditorOptionsKept() : saved_(EditorOptions) {}
  ~EditorOptionsKept() { EditorOptions = saved_; }
  EditorOptionsKept(const EditorOptionsKept&) = delete;
  EditorOptionsKept& operator=(const EditorOptionsKept&) = delete;

 private:
  LineEditorOptions saved_;
};
