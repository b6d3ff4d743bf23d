/*
 * Opens, closes and raises text windows on the headless screen and compares cells, screen state
 * and free heap with what was there before. CreateWindow only makes the window; OpenWindow puts it
 * on a stack, saves what lies beneath and takes over attribute, text window, frame set and cursor.
 * CloseWindow undoes this for the top window and returns it, and FreeWindow then releases it.
 * RaiseWindow brings a lower window to the top. Snapshots are taken at each step because a later
 * step must bring back exactly that image.
 */
#include <cstring>

#include "ui_fixture.h"

namespace {

// The part of the screen state that an open window takes over and a closing one must give back.
// StateNow fills it by position, so the order of the fields matters: most are bytes, and a swap
// would compile unnoticed.
struct ScreenStateNow {
  std::uint8_t Attr;
  WindowCorners Corners;
  FrameSet Frames;
  std::uint8_t Column, Row, Start, End;
};

ScreenStateNow StateNow() {
  return {CurrentAttr, ScreenWindow, CurrentFrameSet, CursorColumn(), CursorRow(), CursorStartLine(), CursorEndLine()};
}

// The two structures are compared as a whole, so a difference in any corner or frame character
// fails, though the message names just the group.
void ExpectSameState(const ScreenStateNow& a, const ScreenStateNow& b) {
  EXPECT_EQ(a.Attr, b.Attr);
  EXPECT_EQ(0, std::memcmp(&a.Corners, &b.Corners, sizeof a.Corners)) << "text window";
  EXPECT_EQ(0, std::memcmp(&a.Frames, &b.Frames, sizeof a.Frames)) << "frame set";
  EXPECT_EQ(a.Column, b.Column);
  EXPECT_EQ(a.Row, b.Row);
  EXPECT_EQ(a.Start, b.Start);
  EXPECT_EQ(a.End, b.End);
}

class WindowTest : public UiTest {};

struct GeometryCase {
  std::uint8_t Left, Top, Right, Bottom;
  bool Framed;
  std::uint8_t InnerLeft, InnerTop, InnerRight, InnerBottom;
};

// A frame needs three columns and three rows, which leaves one cell inside: 10 to 12 by 5 to 7
// gives the cell (11, 6). Smaller windows stay open but frameless, with the inside equal to the
// outer corners.
TEST_F(WindowTest, NarrowOrLowWindowsAreNeverFramed) {
  const GeometryCase cases[] = {
      {10, 5, 11, 9, false, 10, 5, 11, 9},  // two columns wide
      {10, 5, 20, 6, false, 10, 5, 20, 6},  // two rows high
      {10, 5, 12, 7, true, 11, 6, 11, 6},   // the smallest framed window
      {1, 1, 80, 25, true, 2, 2, 79, 24},
  };
  for (const GeometryCase& c : cases) {
    TextWindow* w = nullptr;
    // After the corners come the switches for a frame, for clearing on open and for keeping the
    // contents, then the attributes of text, frame and title.
    ASSERT_TRUE(CreateWindow(w, c.Left, c.Top, c.Right, c.Bottom, true, true, false, 0x1F, 0x1E, 0x1A, "T"));
    EXPECT_EQ(w->Framed, c.Framed) << int(c.Left) << "," << int(c.Right);
    EXPECT_EQ(w->InnerLeft, c.InnerLeft);
    EXPECT_EQ(w->InnerTop, c.InnerTop);
    EXPECT_EQ(w->InnerRight, c.InnerRight);
    EXPECT_EQ(w->InnerBottom, c.InnerBottom);
    if (!c.Framed) {
      EXPECT_EQ(w->FrameAttr, w->TextAttr);
    }
    ASSERT_TRUE(OpenWindow(w));
    // ScreenWindow counts from 0, the window's own corners from 1.
    EXPECT_EQ(ScreenWindow.Left, c.InnerLeft - 1);
    EXPECT_EQ(ScreenWindow.Bottom, c.InnerBottom - 1);
    FreeWindow(CloseWindow());
  }
}

TEST_F(WindowTest, ImpossibleCornersFailAndLeaveNull) {
  std::uint32_t free = MemAvail();
  // In turn: left beyond right, top beyond bottom, column 0, column 81 and row 26.
  const std::uint8_t corners[][4] = {{20, 5, 10, 9}, {10, 9, 20, 5}, {0, 5, 10, 9}, {10, 5, 81, 9}, {10, 5, 20, 26}};
  TextWindow dummy{};
  for (const auto& c : corners) {
    // Starts at a real object, so the null found afterwards must have been set by the failed call.
    TextWindow* w = &dummy;
    EXPECT_FALSE(CreateWindow(w, c[0], c[1], c[2], c[3], true, true, true, 7, 7, 7, "X"));
    EXPECT_EQ(w, nullptr);
  }
  EXPECT_EQ(MemAvail(), free);
  Cells before = Snapshot();
  EXPECT_FALSE(OpenWindow(nullptr));
  EXPECT_EQ(TopWindow, nullptr);
  EXPECT_EQ(CloseWindow(), nullptr);
  EXPECT_SCREEN(before, Snapshot());
}

TEST_F(WindowTest, OpenDrawsFrameTitleAndClearedInsideAndTakesOverTheScreenState) {
  SelectFrameSet(SingleFrameSet);
  TextWindow* w = nullptr;
  ASSERT_TRUE(CreateWindow(w, 10, 5, 30, 10, true, true, false, 0x1F, 0x1E, 0x1A, " Info "));
  // Changed between creation and opening, so a window that read the current set when opened would
  // draw the wrong corners.
  SelectFrameSet(DefaultFrameSet);  // the window keeps the set it was made with
  ASSERT_TRUE(OpenWindow(w));
  EXPECT_EQ(TopWindow, w);
  // 21 columns, a title of 6 starting at column 10 + (21 - 6) div 2.
  EXPECT_EQ(RowAt(5, 10, 21), "\xDA" + std::string(6, '\xC4') + " Info " + std::string(7, '\xC4') + "\xBF");
  EXPECT_EQ(ScreenAttrAt(10, 5), 0x1E);
  EXPECT_EQ(ScreenAttrAt(18, 5), 0x1A);  // the title
  EXPECT_EQ(RowAt(7, 10, 21), "\xB3                   \xB3");
  EXPECT_EQ(ScreenAttrAt(15, 7), 0x1F);
  EXPECT_EQ(RowAt(10, 10, 1), "\xC0");
  EXPECT_EQ(CurrentAttr, 0x1F);
  EXPECT_EQ(CurrentFrameSet.UpperLeft, SingleFrameSet.UpperLeft);
  // Counted from 0: the inside is columns 11 to 29 and rows 6 to 9. The cursor starts in its upper
  // left cell, counted from 1.
  EXPECT_EQ(ScreenWindow.Left, 10);
  EXPECT_EQ(ScreenWindow.Top, 5);
  EXPECT_EQ(ScreenWindow.Right, 28);
  EXPECT_EQ(ScreenWindow.Bottom, 8);
  EXPECT_EQ(CursorColumn(), 11);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_FALSE(OpenWindow(w));  // already open: nothing changes
  EXPECT_EQ(OpenWindowCount(), 1);
  FreeWindow(CloseWindow());
}

TEST_F(WindowTest, ClosingTheUpperWindowGivesBackTheLowerOneExactly) {
  Cells pattern = Snapshot();
  TextWindow *a = nullptr, *b = nullptr;
  ASSERT_TRUE(CreateWindow(a, 5, 3, 40, 15, true, true, false, 0x1F, 0x1E, 0x1A, " A "));
  SelectFrameSet(DoubleFrameSet);
  ASSERT_TRUE(CreateWindow(b, 20, 8, 60, 20, true, true, false, 0x4F, 0x4E, 0x4A, " B "));
  // A third set, different from those of both windows, so the state after the last close can't
  // match by chance.
  SelectFrameSet(SingleFrameSet);
  ScreenStateNow start = StateNow();
  ASSERT_TRUE(OpenWindow(a));
  // PutWinText takes row before column, MoveCursor column before row, both counted from 1 inside
  // the window. The text lands on row 5 from column 8, the cursor on column 12, row 7.
  PutWinText("inside A", 2, 3, 0x1F);
  MoveCursor(7, 4);
  UseBlockCursor();
  Cells afterA = Snapshot();
  // Taken after the cursor was moved and reshaped. Closing B must bring back the state A was left
  // in, not the one it was opened with.
  ScreenStateNow usedA = StateNow();

  ASSERT_TRUE(OpenWindow(b));
  EXPECT_EQ(CurrentAttr, 0x4F);
  EXPECT_EQ(CurrentFrameSet.UpperLeft, DoubleFrameSet.UpperLeft);
  PutWinText("inside B", 1, 1, 0x4F);
  EXPECT_EQ(CloseWindow(), b);
  EXPECT_EQ(TopWindow, a);
  EXPECT_SCREEN(afterA, Snapshot());
  ExpectSameState(usedA, StateNow());

  EXPECT_EQ(CloseWindow(), a);
  EXPECT_EQ(TopWindow, nullptr);
  EXPECT_SCREEN(pattern, Snapshot());
  ExpectSameState(start, StateNow());
  FreeWindow(a);
  FreeWindow(b);
}

TEST_F(WindowTest, KeptContentsComeBackAndTheCursorFollowsClearOnOpen) {
  // A kept image comes back in both cases, so clearing on open doesn't wipe it. The switch decides
  // the cursor: cleared, it goes to the first inner cell (11, 6); otherwise it returns to column
  // 22, row 9.
  for (bool clearOnOpen : {false, true}) {
    SCOPED_TRACE(clearOnOpen ? "clear on open" : "no clear on open");
    FillPattern();
    Cells pattern = Snapshot();
    TextWindow* w = nullptr;
    ASSERT_TRUE(CreateWindow(w, 10, 5, 40, 12, true, clearOnOpen, true, 0x70, 0x71, 0x71, " P "));
    ASSERT_TRUE(OpenWindow(w));
    PutWinText("kept text", 3, 2, 0x70);
    MoveCursor(12, 4);
    Cells shown = Snapshot();
    CloseWindow();
    EXPECT_SCREEN(pattern, Snapshot());
    ASSERT_TRUE(OpenWindow(w));
    EXPECT_SCREEN(shown, Snapshot());
    EXPECT_EQ(CursorColumn(), clearOnOpen ? 11 : 10 + 12);
    EXPECT_EQ(CursorRow(), clearOnOpen ? 6 : 5 + 4);
    FreeWindow(CloseWindow());
  }
}

// The two directory panels: left opened first, right on top, switched with RaiseWindow.
class PanelWindowTest : public WindowTest {
 protected:
  // Each panel gets its own frame set, attributes and cursor, so mixing up their states would
  // show. The panels don't overlap, so raising one must leave all cells as they are.
  void SetUp() override {
    WindowTest::SetUp();
    SelectFrameSet(DoubleFrameSet);
    ASSERT_TRUE(CreateWindow(left, 2, 3, 38, 19, true, true, true, 0x70, 0x71, 0x71, " L "));
    SelectFrameSet(SingleFrameSet);
    ASSERT_TRUE(CreateWindow(right, 42, 3, 78, 19, true, true, true, 0x1F, 0x74, 0x74, " R "));
    SelectFrameSet(DefaultFrameSet);
    ASSERT_TRUE(OpenWindow(left));
    PutWinText("left file", 1, 1, 0x70);
    MoveCursor(4, 5);
    ASSERT_TRUE(OpenWindow(right));
    PutWinText("right file", 2, 1, 0x1F);
    MoveCursor(6, 7);
    UseTallCursor();
  }
  TextWindow* left = nullptr;
  TextWindow* right = nullptr;
};

TEST_F(PanelWindowTest, RaisingSwitchesStateAndKeepsBothImages) {
  Cells both = Snapshot();
  ScreenStateNow rightState = StateNow();
  std::uint32_t free = MemAvail();

  ASSERT_TRUE(RaiseWindow(left));
  EXPECT_EQ(TopWindow, left);
  EXPECT_SCREEN(both, Snapshot());
  EXPECT_EQ(CurrentAttr, 0x70);
  EXPECT_EQ(CurrentFrameSet.UpperLeft, DoubleFrameSet.UpperLeft);
  EXPECT_EQ(ScreenWindow.Left, 2);
  EXPECT_EQ(ScreenWindow.Right, 36);
  // The left panel's inside starts at (3, 4), so the cursor it was left with, (4, 5), is column 6,
  // row 8 of the screen.
  EXPECT_EQ(CursorColumn(), 3 + 3);
  EXPECT_EQ(CursorRow(), 4 + 4);
  EXPECT_EQ(MemAvail(), free);  // the work buffer is given back
  PutWinText("more", 9, 1, 0x70);
  MoveCursor(2, 9);
  ScreenStateNow leftState = StateNow();

  // Going to and fro checks that each panel stores its state anew when it loses the top, including
  // the text cursor moved just before.
  ASSERT_TRUE(RaiseWindow(right));
  EXPECT_EQ(TopWindow, right);
  ExpectSameState(rightState, StateNow());
  ASSERT_TRUE(RaiseWindow(left));
  ExpectSameState(leftState, StateNow());
  EXPECT_EQ(RowAt(12, 3, 4), "more");
}

TEST_F(PanelWindowTest, RaisingTheTopWindowDoesNothingAndAClosedOneFails) {
  Cells both = Snapshot();
  ScreenStateNow state = StateNow();
  // Raising the top window counts as success, while a window that isn't open, or null, is refused.
  EXPECT_TRUE(RaiseWindow(right));
  EXPECT_SCREEN(both, Snapshot());
  ExpectSameState(state, StateNow());
  TextWindow* closed = nullptr;
  ASSERT_TRUE(CreateWindow(closed, 10, 10, 20, 15, true, true, true, 7, 7, 7, ""));
  EXPECT_FALSE(RaiseWindow(closed));
  EXPECT_FALSE(RaiseWindow(nullptr));
  EXPECT_EQ(TopWindow, right);
  FreeWindow(closed);
}

// Here the windows share columns 20 to 30 and rows 10 to 15. Raising A changes more than that
// corner: what is stored as lying beneath each window must follow the new order, or the later
// closes would bring back the wrong cells.
TEST_F(WindowTest, RaisingAnOverlappedWindowComposesTheStackAndUnwindsCleanly) {
  Cells pattern = Snapshot();
  ScreenStateNow start = StateNow();
  TextWindow *a = nullptr, *b = nullptr;
  ASSERT_TRUE(CreateWindow(a, 5, 5, 30, 15, true, false, true, 0x70, 0x71, 0x71, " A "));
  ASSERT_TRUE(CreateWindow(b, 20, 10, 50, 20, true, false, true, 0x1F, 0x1E, 0x1E, " B "));
  ASSERT_TRUE(OpenWindow(a));
  PutWinText("AAAAAAAAAAAAAAAAAAAAAAAA", 7, 1, 0x70);  // reaches under B
  MoveCursor(3, 2);
  Cells imageA = Snapshot();
  ASSERT_TRUE(OpenWindow(b));
  PutWinText("BBBB", 1, 1, 0x1F);
  MoveCursor(5, 5);
  Cells imageB = Snapshot();
  ScreenStateNow stateB = StateNow();

  ASSERT_TRUE(RaiseWindow(a));
  // Pasted from the bottom of the new stack upwards: pattern, then B, then A over the shared
  // corner.
  Cells expected = pattern;
  PasteRect(expected, imageB, 20, 10, 50, 20);
  PasteRect(expected, imageA, 5, 5, 30, 15);
  EXPECT_SCREEN(expected, Snapshot());
  EXPECT_EQ(CursorColumn(), 5 + 3);
  EXPECT_EQ(CursorRow(), 5 + 2);
  EXPECT_EQ(CurrentAttr, 0x70);

  EXPECT_EQ(CloseWindow(), a);  // B shows whole again, in the state it was left in
  Cells onlyB = pattern;
  PasteRect(onlyB, imageB, 20, 10, 50, 20);
  EXPECT_SCREEN(onlyB, Snapshot());
  ExpectSameState(stateB, StateNow());
  EXPECT_EQ(CloseWindow(), b);
  EXPECT_SCREEN(pattern, Snapshot());
  // B was opened over A, but after the raise it is the lowest window, so closing it must give back
  // the state from before both.
  ExpectSameState(start, StateNow());
  FreeWindow(a);
  FreeWindow(b);
}

// Raising the bottom window means taking off both above it. The top one keeps no contents of its
// own, so its cells, dialog text included, have to be held elsewhere during the change.
TEST_F(WindowTest, AWindowWithoutKeptContentsAboveTheRaisedOneComesBackAsItWas) {
  TextWindow *bottom = nullptr, *middle = nullptr, *top = nullptr;
  ASSERT_TRUE(CreateWindow(bottom, 2, 2, 20, 10, true, true, true, 0x70, 0x70, 0x70, ""));
  ASSERT_TRUE(CreateWindow(middle, 10, 5, 40, 15, true, true, true, 0x1F, 0x1F, 0x1F, ""));
  ASSERT_TRUE(CreateWindow(top, 30, 12, 60, 20, true, true, false, 0x4F, 0x4F, 0x4F, " Dialog "));
  ASSERT_TRUE(OpenWindow(bottom));
  Cells bottomShown = Snapshot();
  ASSERT_TRUE(OpenWindow(middle));
  PutWinText("middle", 5, 15, 0x1F);
  ASSERT_TRUE(OpenWindow(top));
  PutWinText("dialog text", 2, 2, 0x4F);
  Cells before = Snapshot();
  std::uint32_t free = MemAvail();

  ASSERT_TRUE(RaiseWindow(bottom));
  Cells expected = before;
  PasteRect(expected, bottomShown, 2, 2, 20, 10);
  EXPECT_SCREEN(expected, Snapshot());
  EXPECT_EQ(RowAt(14, 32, 11), "dialog text");
  EXPECT_EQ(RowAt(10, 25, 6), "middle");
  // The dialog must not end up owning an image, and the free heap shows that nothing borrowed for
  // the raise remains.
  EXPECT_EQ(top->OwnImage, nullptr);
  EXPECT_EQ(MemAvail(), free);
  EXPECT_EQ(OpenWindowCount(), 3);
  EXPECT_EQ(CloseWindow(), bottom);
  // The other two keep their order below the raised window, so the dialog is next and then the
  // middle one. The two calls that follow free them in that order.
  EXPECT_EQ(TopWindow, top);
  FreeWindow(CloseWindow());
  FreeWindow(CloseWindow());
  FreeWindow(bottom);
}

// Sizes in heap granules: what a window with a title and a kept image takes.
TEST_F(WindowTest, AWindowThatDoesNotFitTheArenaIsNotMadeAndLeavesNothing) {
  std::uint32_t free = MemAvail();
  TextWindow* probe = nullptr;
  ASSERT_TRUE(CreateWindow(probe, 10, 5, 40, 15, true, true, true, 7, 7, 7, " Title "));
  // The difference in free heap is the full cost of such a window, with the rounding of each block
  // included.
  std::uint32_t needed = free - MemAvail();
  FreeWindow(probe);
  ASSERT_EQ(MemAvail(), free);

  // Growing the arena one granule at a time makes creation run out at different points. Whatever
  // was taken by then must be given back, leaving the whole arena free.
  for (std::uint32_t size = HeapGranule; size < needed; size += HeapGranule) {
    HeapInit(size);
    TextWindow* w = nullptr;
    EXPECT_FALSE(CreateWindow(w, 10, 5, 40, 15, true, true, true, 7, 7, 7, " Title ")) << "arena " << size;
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(MemAvail(), size) << "arena " << size;
  }
  // Just enough for the window and nothing over, so creation succeeds and the next allocation
  // fails.
  HeapInit(needed);
  TextWindow* w = nullptr;
  EXPECT_TRUE(CreateWindow(w, 10, 5, 40, 15, true, true, true, 7, 7, 7, " Title "));
  // No room left for the stack cell: the window is not opened and the screen stays.
  Cells before = Snapshot();
  EXPECT_FALSE(OpenWindow(w));
  EXPECT_FALSE(w->Open);
  EXPECT_EQ(TopWindow, nullptr);
  EXPECT_SCREEN(before, Snapshot());
}

TEST_F(PanelWindowTest, RaiseWithoutRoomForTheWorkBufferChangesNothing) {
  Cells both = Snapshot();
  ScreenStateNow state = StateNow();
  void* hog = GetMem(MaxAvail() - HeapGranule);  // leaves less than a screen
  ASSERT_NE(hog, nullptr);
  // A refused raise must leave stack, screen and state untouched, so the buffer has to be obtained
  // before the first change.
  EXPECT_FALSE(RaiseWindow(left));
  EXPECT_EQ(TopWindow, right);
  EXPECT_SCREEN(both, Snapshot());
  ExpectSameState(state, StateNow());
}

}  // namespace

namespace {

TEST(MonochromeWindowTest, AttributesAreMappedForTheMonochromeScreen) {
  StartHeadlessScreen(false);
  HeapInit();
  InitWindows();
  // Mode 7 is the BIOS monochrome text mode. The check comes first because the expected attributes
  // below make sense in that mode alone.
  ASSERT_EQ(VideoMode & 0xFF, 7);
  TextWindow* w = nullptr;
  ASSERT_TRUE(CreateWindow(w, 10, 5, 30, 10, true, true, false, 0x1F, 0x4F, 0x1E, " M "));
  ASSERT_TRUE(OpenWindow(w));
  // The current attribute is the mapped one as well, so text written later matches the cleared
  // inside.
  EXPECT_EQ(CurrentAttr, 0x0F);
  EXPECT_EQ(ScreenAttrAt(15, 7), 0x0F);  // inside
  EXPECT_EQ(ScreenAttrAt(10, 7), 0x70);  // frame: red background becomes reverse video
  FreeWindow(CloseWindow());
}

}  // namespace
