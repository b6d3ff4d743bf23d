// Text windows and the window stack.
#include "ui/windows.h"

#include <cstring>

#include "platform/strings.h"
#include "ui/toolkit_heap.h"

// The window on top of WindowStack, null when none is open. CloseWindow pops the stack on the
// strength of this pointer alone, so the two must change together.
TextWindow* TopWindow = nullptr;

namespace {

// One cell of the window stack, top first.
struct WindowCell {
  // Not owned by the cell: closing frees the cell and hands the window back to the caller.
  TextWindow* Window;
  WindowCell* Next;
};

WindowCell* WindowStack = nullptr;

constexpr FrameSet BlankFrameSet{' ', ' ', ' ', ' ', ' ', ' '};

// Gathers the state a window must put back when it closes. It has to be called before the new
// window changes any of these settings.
WindowState CurrentScreenState() {
  WindowState state{};
  state.Corners = ScreenWindow;
  state.CursorStart = CursorStartLine();
  state.CursorEnd = CursorEndLine();
  state.CursorCol = CursorColumn();
  state.CursorLine = CursorRow();
  state.Attr = CurrentAttr;
  state.Frames = CurrentFrameSet;
  return state;
}

// The inner rectangle becomes the text window; the cursor goes where the window left it.
void ApplyLiveState(TextWindow* window) {
  SetWindow(window->InnerLeft, window->InnerTop, window->InnerRight, window->InnerBottom);
  SetCursorShape(window->Live.CursorStart, window->Live.CursorEnd);
  PlaceCursor(window->Live.CursorCol, window->Live.CursorLine);
  TopWindow = window;
}

// Also clears up a half-built window from CreateWindow, whose unset image pointers are null
// because the record starts zeroed. ImageSize must still be the size used for allocation.
void DisposeParts(TextWindow* window) {
  if (window->CoveredImage) FreeMem(window->CoveredImage, window->ImageSize);
  if (window->OwnImage) FreeMem(window->OwnImage, window->ImageSize);
  FreeHeapString(window->Title);
  ToolkitDispose(window);
}

// Corners are 1-based and inclusive, so a window of a single cell passes.
bool OnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && left <= right && right <= ScreenCols && top >= 1 && top <= bottom && bottom <= ScreenRows;
}

// The virtual screen mirrors video memory byte for byte: cell (column, row) at
// (column - 1) * 2 + (row - 1) * 2 * ScreenCols.
std::uint8_t* VirtualCell(std::uint8_t* screen, int column, int row) {
  // On an 80-column screen, cell (3, 2) lies at 4 + 160 = byte 164.
  return screen + (column - 1) * 2 + (row - 1) * 2 * ScreenCols;
}

// Packs the outer rectangle row by row without gaps, two bytes a cell: columns 10 to 19 take 20
// bytes a row. CopyToVirtual expects the same layout, and the whole fills ImageSize.
void CopyFromVirtual(std::uint8_t* screen, const TextWindow* window, std::uint8_t* image) {
  int width = (window->OuterRight - window->OuterLeft + 1) * 2;
  for (int row = window->OuterTop; row <= window->OuterBottom; ++row) {
    std::memcpy(image, VirtualCell(screen, window->OuterLeft, row), width);
    image += width;
  }
}

void CopyToVirtual(std::uint8_t* screen, const TextWindow* window, const std::uint8_t* image) {
  int width = (window->OuterRight - window->OuterLeft + 1) * 2;
  for (int row = window->OuterTop; row <= window->OuterBottom; ++row) {
    std::memcpy(VirtualCell(screen, window->OuterLeft, row), image, width);
    image += width;
  }
}

// A window above the raised one that keeps no image of its own would come back blank; it
// borrows an image for the time of the raise. All or nothing, so a failed raise changes nothing.
void ReturnBorrowedImages() {
  // A borrowed image is known by KeepContents being false while OwnImage is set, a pair that
  // CreateWindow does not produce. The whole stack is searched, so this works after a partial
  // borrow and after the order has changed.
  for (WindowCell* cell = WindowStack; cell; cell = cell->Next) {
    TextWindow* window = cell->Window;
    if (!window->KeepContents && window->OwnImage) {
      FreeMem(window->OwnImage, window->ImageSize);
      window->OwnImage = nullptr;
    }
  }
}

// Covers the windows from the top down to and including the raised one; those below stay in place
// and need no image.
bool BorrowImages(const TextWindow* raised) {
  for (WindowCell* cell = WindowStack; cell; cell = cell->Next) {
    TextWindow* window = cell->Window;
    if (!window->KeepContents) {
      window->OwnImage = static_cast<std::uint8_t*>(ToolkitGetMem(window->ImageSize));
      if (!window->OwnImage) {
        ReturnBorrowedImages();
        return false;
      }
    }
    if (window == raised) break;
  }
  return true;
}

}  // namespace

// Must run while no window is open, since it drops the stack without freeing its cells.
void InitWindows() {
  WindowStack = nullptr;
  TopWindow = nullptr;
}

// Reserves both images and the title in advance, so that opening needs only a stack cell. The
// screen is not touched, and on failure the caller's pointer is null.
bool CreateWindow(TextWindow*& window, std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                  bool framed, bool clearOnOpen, bool keepContents, std::uint8_t textAttr, std::uint8_t frameAttr,
                  std::uint8_t titleAttr, std::string_view title) {
  window = nullptr;
  // Buffers are sized from the corners and copied to and from video memory: a rectangle
  // off the screen would reach outside it.
  if (!OnScreen(left, top, right, bottom)) return false;
  TextWindow* made = ToolkitNew<TextWindow>();
  if (!made) return false;
  // Two bytes a cell for the outer rectangle, frame included: 80 by 25 gives 4000.
  made->ImageSize = static_cast<std::uint16_t>((right - left + 1) * 2 * (bottom - top + 1));
  made->CoveredImage = static_cast<std::uint8_t*>(ToolkitGetMem(made->ImageSize));
  // Each later allocation is tried only while the earlier ones succeeded, which leaves one place
  // to undo them.
  bool complete = made->CoveredImage != nullptr;
  if (complete && keepContents) {
    made->OwnImage = static_cast<std::uint8_t*>(ToolkitGetMem(made->ImageSize));
    complete = made->OwnImage != nullptr;
  }
  if (complete && !title.empty()) {
    made->Title = HeapString(CutText(title));
    complete = made->Title != nullptr;
  }
  if (!complete) {
    DisposeParts(made);
    return false;
  }
  made->TextAttr = MapAttr(textAttr);
  made->TitleAttr = MapAttr(titleAttr);
  // A frame takes a cell on each side, so below 3 by 3 no inside would remain: columns 5 to 6
  // would give an inner range of 6 to 5.
  if (right - left + 1 < 3 || bottom - top + 1 < 3) framed = false;
  int k = framed ? 1 : 0;
  made->InnerLeft = static_cast<std::uint8_t>(left + k);
  made->InnerTop = static_cast<std::uint8_t>(top + k);
  made->InnerRight = static_cast<std::uint8_t>(right - k);
  made->InnerBottom = static_cast<std::uint8_t>(bottom - k);
  // The frame characters are those selected now, not those in force when the window is opened.
  made->Live.Frames = framed ? CurrentFrameSet : BlankFrameSet;
  made->FrameAttr = framed ? MapAttr(frameAttr) : made->TextAttr;
  made->OuterLeft = left;
  made->OuterTop = top;
  made->OuterRight = right;
  made->OuterBottom = bottom;
  made->Framed = framed;
  made->ClearOnOpen = clearOnOpen;
  made->KeepContents = keepContents;
  made->Open = false;
  made->Shown = false;
  // These corners count from 0, the inner ones from 1: InnerLeft 2 is stored as 1.
  made->Live.Corners = {static_cast<std::uint8_t>(made->InnerLeft - 1), static_cast<std::uint8_t>(made->InnerTop - 1),
                        static_cast<std::uint8_t>(made->InnerRight - 1),
                        static_cast<std::uint8_t>(made->InnerBottom - 1)};
  made->Live.CursorStart = CursorStartLine();
  made->Live.CursorEnd = CursorEndLine();
  made->Live.CursorCol = made->InnerLeft;
  made->Live.CursorLine = made->InnerTop;
  made->Live.Attr = made->TextAttr;
  window = made;
  return true;
}

// Refuses a window that is already open, as a second opening would overwrite its saved state and
// covered image.
bool OpenWindow(TextWindow* window) {
  if (!window || window->Open) return false;
  // Allocated before anything changes, so a lack of room leaves the screen and the stack as they
  // were.
  WindowCell* cell = ToolkitNew<WindowCell>();
  if (!cell) return false;
  cell->Window = window;
  cell->Next = WindowStack;
  WindowStack = cell;

  // State and covered cells are taken before the first change below; CloseWindow depends on both.
  window->Saved = CurrentScreenState();
  SaveRect(window->OuterLeft, window->OuterTop, window->OuterRight, window->OuterBottom, false, window->CoveredImage);
  CurrentAttr = window->TextAttr;
  SelectFrameSet(window->Live.Frames);
  SetWindow(window->InnerLeft, window->InnerTop, window->InnerRight, window->InnerBottom);
  // On the first opening OwnImage holds nothing yet, so the window is drawn afresh even if it
  // keeps its contents.
  if (window->KeepContents && window->Shown) {
    RestoreRect(window->OuterLeft, window->OuterTop, window->OuterRight, window->OuterBottom, false, window->OwnImage);
  } else {
    if (window->Framed) {
      DrawFrame(window->OuterLeft, window->OuterTop, window->OuterRight, window->OuterBottom, window->FrameAttr,
                window->TitleAttr, WindowTitle(window));
    }
    // Without clearing, the inside goes on showing the cells that were there before.
    if (window->ClearOnOpen) ClearWindow();
  }
  ApplyLiveState(window);
  window->Open = true;
  window->Shown = true;
  return true;
}

// Closes the top window only. The record stays allocated for the caller to open again or to pass
// to FreeWindow.
TextWindow* CloseWindow() {
  TextWindow* window = TopWindow;
  if (!window) return nullptr;
  // Must come before the covered cells are put back, which overwrites the contents on the screen.
  if (window->KeepContents) {
    SaveRect(window->OuterLeft, window->OuterTop, window->OuterRight, window->OuterBottom, false, window->OwnImage);
  }
  window->Live.CursorStart = CursorStartLine();
  window->Live.CursorEnd = CursorEndLine();
  // A window cleared on opening starts again at its inner corner; another resumes where its cursor
  // stood. The cursor is read here because the saved position is set further down.
  window->Live.CursorCol = window->ClearOnOpen ? window->InnerLeft : CursorColumn();
  window->Live.CursorLine = window->ClearOnOpen ? window->InnerTop : CursorRow();
  RestoreRect(window->OuterLeft, window->OuterTop, window->OuterRight, window->OuterBottom, false,
              window->CoveredImage);

  const WindowState& saved = window->Saved;
  CurrentAttr = saved.Attr;
  SelectFrameSet(saved.Frames);
  // Assigned directly, as the saved corners were copied from this same variable.
  ScreenWindow = saved.Corners;
  SetCursorShape(saved.CursorStart, saved.CursorEnd);
  PlaceCursor(saved.CursorCol, saved.CursorLine);

  window->Open = false;
  WindowCell* cell = WindowStack;
  WindowStack = cell->Next;
  ToolkitDispose(cell);
  TopWindow = WindowStack ? WindowStack->Window : nullptr;
  return window;
}

// The window must be closed first, or its stack cell would go on pointing at freed memory.
void FreeWindow(TextWindow* window) {
  if (window) DisposeParts(window);
}

// Composes in a copy of the screen and writes it back once, so the user sees one change.
bool RaiseWindow(TextWindow* window) {
  if (!window || !window->Open) return false;
  if (window == TopWindow) return true;
  // Both allocations, the images and the screen copy, come before the first change to the stack,
  // so a failure needs no rollback of the order.
  if (!BorrowImages(window)) return false;
  std::uint16_t cells = static_cast<std::uint16_t>(ScreenCols * ScreenRows);
  auto* screen = static_cast<std::uint8_t*>(ToolkitGetMem(cells * 2u));
  if (!screen) {
    ReturnBorrowedImages();
    return false;
  }
  MoveCells(VideoRam, screen, cells);

  // Take windows off the top down to the raised one; the others go on a list whose top is
  // the window that lay directly on the raised one.
  WindowCell* lifted = nullptr;
  WindowCell* raisedCell = nullptr;
  WindowState previousSaved{};
  WindowState underRaised{};
  // Ends because an open window is on the stack. Each window's own picture is taken before its
  // covered cells go back, which uncovers the next one in full.
  while (!raisedCell) {
    WindowCell* cell = WindowStack;
    TextWindow* taken = cell->Window;
    CopyFromVirtual(screen, taken, taken->OwnImage);
    CopyToVirtual(screen, taken, taken->CoveredImage);
    WindowStack = cell->Next;
    if (taken == window) {
      underRaised = window->Saved;
      // What the window above found when it opened is the raised window's own state.
      window->Live = previousSaved;
      raisedCell = cell;
    } else {
      cell->Next = lifted;
      lifted = cell;
      previousSaved = taken->Saved;
    }
  }
  // The window that lay directly on the raised one now lies where that one was, so it inherits the
  // state found there. With A, B, C from the bottom up and A raised, B takes over what A had
  // saved.
  lifted->Window->Saved = underRaised;
  while (lifted) {
    WindowCell* cell = lifted;
    lifted = cell->Next;
    cell->Next = WindowStack;
    WindowStack = cell;
    // What lies under each window has changed, so its covered image is taken anew before it is
    // laid back.
    CopyFromVirtual(screen, cell->Window, cell->Window->CoveredImage);
    CopyToVirtual(screen, cell->Window, cell->Window->OwnImage);
  }
  // The live settings are still those of the former top window, C in the example, so closing the
  // raised one returns to it. This must precede the settings made at the end.
  window->Saved = CurrentScreenState();
  raisedCell->Next = WindowStack;
  WindowStack = raisedCell;
  CopyFromVirtual(screen, window, window->CoveredImage);
  CopyToVirtual(screen, window, window->OwnImage);

  // Up to here only the copy was changed. The borrowed images go back after their last use in
  // composing it.
  MoveCells(screen, VideoRam, cells);
  FreeMem(screen, cells * 2u);
  ReturnBorrowedImages();

  // Put in force only now that the former top window's settings are recorded in Saved.
  CurrentAttr = window->TextAttr;
  SelectFrameSet(window->Live.Frames);
  ApplyLiveState(window);
  return true;
}

std::string WindowTitle(const TextWindow* window) { return window ? HeapStringText(window->Title) : std::string(); }

// Counts by walking the stack, so no separate counter has to be kept in step.
int OpenWindowCount() {
  int count = 0;
  for (WindowCell* cell = WindowStack; cell; cell = cell->Next) ++count;
  return count;
}
