// Text windows: framed boxes that save the screen under them and put it back when closed.
//
// Open windows form a stack. While a window is on top the screen layer works inside it: its
// inner rectangle is the text window, its text attribute is CurrentAttr, its frame set is the
// current frame set and the cursor is where the window left it. A window that keeps its
// contents saves its own image when it is closed or covered and shows it again when reopened;
// the two directory panels are such windows and are switched with RaiseWindow.
//
// Every allocation comes from the DOS heap and is tested against the largest free block first:
// a lack of memory makes the operation return false and leaves nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

// A screen state as windows keep it (15 bytes): the text window corners as the screen layer
// holds them, the cursor shape, the absolute 1-based cursor position, CurrentAttr and the
// frame set.
struct WindowState {
  WindowCorners Corners;
  std::uint8_t CursorStart;
  std::uint8_t CursorEnd;
  std::uint8_t CursorCol;
  std::uint8_t CursorLine;
  std::uint8_t Attr;
  FrameSet Frames;
};
static_assert(sizeof(WindowState) == 15);
static_assert(offsetof(WindowState, CursorStart) == 4 && offsetof(WindowState, CursorCol) == 6);
static_assert(offsetof(WindowState, Attr) == 8 && offsetof(WindowState, Frames) == 9);

// One heap record per window. Corners are absolute and 1-based.
struct TextWindow {
  std::uint8_t InnerLeft, InnerTop, InnerRight, InnerBottom;
  std::uint8_t OuterLeft, OuterTop, OuterRight, OuterBottom;
  std::uint8_t FrameAttr;  // mapped; the text attribute for an unframed window
  std::uint8_t TextAttr;   // mapped; CurrentAttr while the window is on top
  std::uint8_t TitleAttr;  // mapped
  bool Framed;
  bool ClearOnOpen;            // blank inside when drawn fresh; cursor home again at each close
  bool KeepContents;           // own image saved at close or cover, shown again at reopen
  bool Open;                   // on the window stack
  bool Shown;                  // opened at least once, so a kept image exists
  std::uint8_t* CoveredImage;  // screen under the outer rectangle (saved-rectangle layout)
  std::uint8_t* OwnImage;      // the window's own cells; null unless KeepContents
  std::uint16_t ImageSize;     // bytes of each image: outer width * outer height * 2
  std::uint8_t* Title;         // heap string; null for an empty title
  WindowState Live;            // the window's own state while on top; the frame set is the window's
  WindowState Saved;           // the state found when the window was opened or raised
};

// The window on top of the stack; null when no window is open.
extern TextWindow* TopWindow;

// Empties the window stack (start-up). Windows still allocated are not freed.
void InitWindows();

// Makes the record and its buffers; draws nothing. A window narrower or lower than three cells
// is never framed. False, with window null and nothing allocated, when memory runs short or
// the corners are not a rectangle on the screen.
bool CreateWindow(TextWindow*& window, std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                  bool framed, bool clearOnOpen, bool keepContents, std::uint8_t textAttr, std::uint8_t frameAttr,
                  std::uint8_t titleAttr, std::string_view title);
// Draws the window over the screen and puts it on top. False, nothing changed, for null, a
// window already open, or no memory for the stack cell.
bool OpenWindow(TextWindow* window);
// Takes the top window off the screen and the stack and returns it; null when none is open.
TextWindow* CloseWindow();
// Frees the record and its buffers; neither closes nor draws. Null does nothing.
void FreeWindow(TextWindow* window);
// Brings an open window to the top, keeping the images of all windows. True at once for the
// top window; false when the window is not open or memory runs short (nothing changed).
bool RaiseWindow(TextWindow* window);

// The window's title as a text (empty when it has none).
std::string WindowTitle(const TextWindow* window);
// Number of open windows.
int OpenWindowCount();
