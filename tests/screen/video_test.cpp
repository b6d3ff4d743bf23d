// Video memory writers, rectangles, frames, the text window, the cursor and standard output.
#include <gtest/gtest.h>

#include <string>

#include "platform/heap.h"
#include "platform/screen/headless.h"
#include "platform/screen/screen.h"

namespace {

// Drives the video routines against a headless screen and reads back the cells, attributes, cursor
// and heap they leave. Screen, window, cursor, current attribute and heap are global state, so the
// fixture starts a new heap and a colour screen before each test. Tests that need monochrome or an
// exact heap size start those again midway, and whatever follows in that test runs on the new
// state.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapInit();
    StartHeadlessScreen();
  }
};

// Takes the row first and a 1-based column, as PutText does, whereas ScreenAttrAt takes the column
// first: Cells(3, 75, 6) and ScreenAttrAt(80, 3) both look at row 3.
std::string Cells(int row, int column, int count) { return ScreenRowText(row).substr(column - 1, count); }

TEST_F(VideoTest, PutTextRunsOnIntoTheNextRowAndWritesNothingWhenEmpty) {
  PutText("", 1, 1, 0x1E);
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x07);
  // Columns 75 to 80 hold six characters, so "GHIJ" lands in columns 1 to 4 of row 4 and column 5
  // keeps its old attribute. The cursor stays at 1,1 throughout.
  PutText("ABCDEFGHIJ", 3, 75, 0x1E);
  EXPECT_EQ(Cells(3, 75, 6), "ABCDEF");
  EXPECT_EQ(Cells(4, 1, 5), "GHIJ ");
  EXPECT_EQ(ScreenAttrAt(80, 3), 0x1E);
  EXPECT_EQ(ScreenAttrAt(4, 4), 0x1E);
  EXPECT_EQ(ScreenAttrAt(5, 4), 0x07);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  PutText("XYZ", 25, 79, 0x07);  // the screen's end stops the text
  EXPECT_EQ(Cells(25, 79, 2), "XY");
}

TEST_F(VideoTest, PutWinTextIsWindowRelativeAndMapsTheAttribute) {
  SetWindow(10, 5, 30, 10);
  // Row 2, column 3 of a window whose corner is column 10, row 5 is screen row 5 + 2 - 1 = 6 and
  // column 10 + 3 - 1 = 12.
  PutWinText("hi", 2, 3, 0x1E);
  EXPECT_EQ(Cells(6, 12, 2), "hi");
  EXPECT_EQ(ScreenAttrAt(12, 6), 0x1E);  // mode 3: unchanged

  StartHeadlessScreen(false);  // mode 7
  SetWindow(10, 5, 30, 10);
  PutWinText("hi", 2, 3, 0x1E);
  PutText("ab", 1, 1, 0x1E);  // absolute writers do not map
  EXPECT_EQ(ScreenAttrAt(12, 6), 0x0F);
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x1E);
}

TEST_F(VideoTest, MapAttrInModeSevenAndThree) {
  struct Case {
    std::uint8_t in, mono;
  } cases[] = {
      {0x1E, 0x0F}, {0x4F, 0x70}, {0x07, 0x07}, {0x70, 0x70}, {0x01, 0x01},
      {0x9E, 0xF0}, {0x00, 0x00}, {0x87, 0xF0}, {0x2A, 0x70},
  };
  // The cast to int makes a failure print the attribute as a hex number; a std::uint8_t would be
  // streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(MapAttr(c.in), c.in) << std::hex << int(c.in);
  StartHeadlessScreen(false);
  EXPECT_EQ(VideoMode & 0xFF, 7);
  for (const Case& c : cases) EXPECT_EQ(MapAttr(c.in), c.mono) << std::hex << int(c.in);
  // With mapping switched off, even mode 7 returns the attribute as given.
  AttrMapping = false;
  EXPECT_EQ(MapAttr(0x1E), 0x1E);
}

TEST_F(VideoTest, PutFieldPadsTheVariableOrWritesALongTextWhole) {
  SetWindow(5, 5, 40, 10);
  std::string field = "abc";
  // The position is column then row here, the reverse of PutWinText: column 2, row 3 of the window
  // is screen column 6, row 7. The padding is written back into the variable, and the cursor is
  // left on the field's first cell.
  PutField(6, 0x70, 2, 3, 0x4F, field);
  EXPECT_EQ(field, "abc   ");
  EXPECT_EQ(Cells(7, 6, 7), "abc    ");
  EXPECT_EQ(ScreenAttrAt(11, 7), 0x70);
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_EQ(CursorRow(), 7);

  std::string longer = "abcdefgh";
  // Eight characters exceed the width of 4, so neither the variable nor the display is cut, and
  // the text's last cell carries the second attribute instead of the field's.
  PutField(4, 0x70, 1, 1, 0x4F, longer);
  EXPECT_EQ(longer, "abcdefgh");
  EXPECT_EQ(Cells(5, 5, 8), "abcdefgh");
  EXPECT_EQ(ScreenAttrAt(12, 5), 0x4F);

  PString<79> text("x");
  PutField(100, 0x07, 1, 2, 0x07, text);  // padded at most to 79
  EXPECT_EQ(text.Length(), 79u);
}

TEST_F(VideoTest, SetWindowAndMoveCursorIgnoreImpossiblePositions) {
  SetWindow(3, 4, 20, 10);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 4);
  MoveCursor(2, 2);
  EXPECT_EQ(CursorColumn(), 4);
  EXPECT_EQ(CursorRow(), 5);
  // The window is 18 columns by 7 rows, so 19 and 8 are each one past the edge and 0 is one before
  // it. A refused move leaves the cursor where it was.
  for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {19, 1}, {1, 8}}) {
    MoveCursor(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r));
    EXPECT_EQ(CursorColumn(), 4) << c << "," << r;
    EXPECT_EQ(CursorRow(), 5) << c << "," << r;
  }
  // Three refused windows: right edge past column 80, left edge right of the right edge, and row
  // 0. The window of columns 3 to 20 stays, held zero-based as 2 and 19.
  SetWindow(1, 1, 81, 25);
  SetWindow(5, 5, 4, 6);
  SetWindow(1, 0, 10, 10);
  EXPECT_EQ(ScreenWindow.Left, 2);
  EXPECT_EQ(ScreenWindow.Right, 19);
  EXPECT_EQ(CursorColumn(), 4);
  PlaceCursor(70, 24);  // absolute, untested
  EXPECT_EQ(CursorColumn(), 70);
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(VideoTest, DrawFrameCentresOrCutsTheTitle) {
  // Ten columns leave eight between the corners; a title of four gets two line characters on each
  // side and so starts in column 4.
  DrawFrame(1, 1, 10, 5, 0x1F, 0x1E, "ABCD");
  EXPECT_EQ(Cells(1, 1, 10),
            "\xD5\xCD\xCD"
            "ABCD"
            "\xCD\xCD\xB8");
  EXPECT_EQ(ScreenAttrAt(4, 1), 0x1E);
  EXPECT_EQ(ScreenAttrAt(3, 1), 0x1F);
  EXPECT_EQ(Cells(3, 1, 10), "\xB3        \xB3");
  EXPECT_EQ(Cells(5, 1, 10), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE");

  PutText("inside", 3, 2, 0x07);
  SelectFrameSet(DoubleFrameSet);
  // Only eight of the twelve title characters fit between the corners, which are never
  // overwritten.
  DrawFrame(1, 1, 10, 5, 0x1F, 0x1E, "ABCDEFGHIJKL");
  EXPECT_EQ(Cells(1, 1, 10),
            "\xC9"
            "ABCDEFGH"
            "\xBB");
  EXPECT_EQ(Cells(3, 2, 6), "inside");  // the inside is not touched
}

TEST_F(VideoTest, SaveRectNeedsRectangleBytesOfHeapAndRestoresExactly) {
  EXPECT_EQ(RectBytes(1, 1, 80, 25), 4000u);
  PutText("corner", 1, 1, 0x1E);
  PutText("end", 25, 78, 0x4F);

  // Eight bytes short of the 80 * 25 * 2 = 4000 needed: the save must fail with the pointer still
  // null and no heap taken.
  HeapInit(3992);
  std::uint8_t* buffer = nullptr;
  EXPECT_FALSE(SaveRect(1, 1, 80, 25, true, buffer));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(MemAvail(), 3992u);

  HeapInit(4000);
  // With true, SaveRect allocates the buffer itself, and here takes the heap's last byte. Each
  // cell is stored as its character followed by its attribute.
  ASSERT_TRUE(SaveRect(1, 1, 80, 25, true, buffer));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(MemAvail(), 0u);
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_EQ(buffer[1], 0x1E);

  ClearWindow();
  EXPECT_EQ(Cells(1, 1, 6), "      ");
  // With true, RestoreRect also gives the memory back and sets the caller's pointer to null.
  RestoreRect(1, 1, 80, 25, true, buffer);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(MemAvail(), 4000u);
  EXPECT_EQ(Cells(1, 1, 6), "corner");
  EXPECT_EQ(Cells(25, 78, 3), "end");
  EXPECT_EQ(ScreenAttrAt(80, 25), 0x4F);
}

TEST_F(VideoTest, SavedRectangleIsRowByRowAndRestoresElsewhereUntouched) {
  PutText("ab", 2, 3, 0x11);
  PutText("cd", 3, 3, 0x22);
  std::uint8_t buffer[8];
  std::uint8_t* p = buffer;
  // With false, the caller supplies the buffer and keeps it: two columns by two rows at two bytes
  // a cell fill exactly eight bytes, and the pointer is unchanged after the restore.
  ASSERT_TRUE(SaveRect(3, 2, 4, 3, false, p));
  const std::uint8_t expected[8] = {'a', 0x11, 'b', 0x11, 'c', 0x22, 'd', 0x22};
  EXPECT_EQ(std::string(buffer, buffer + 8), std::string(expected, expected + 8));
  PutText("zzzz", 2, 1, 0x07);
  RestoreRect(3, 2, 4, 3, false, p);
  EXPECT_EQ(Cells(2, 1, 4), "zzab");
  EXPECT_EQ(p, buffer);
}

TEST_F(VideoTest, MoveCellsOverlappingForwardAndBack) {
  PutText("123456", 1, 1, 0x07);
  // Source and target share columns 3 and 4. Copying cell by cell from the left would read cells
  // already overwritten and give "121212".
  MoveCells(CellAt(1, 1), CellAt(3, 1), 4);
  EXPECT_EQ(Cells(1, 1, 6), "121234");
  // The opposite overlap: copying from the right would leave "3434" in the first four columns.
  MoveCells(CellAt(3, 1), CellAt(1, 1), 4);
  EXPECT_EQ(Cells(1, 1, 6), "123434");
}

TEST_F(VideoTest, ClearingAndLinesStayInsideTheWindow) {
  // Each row is ten copies of its own digit, so a moved row can be told by its digit, and columns
  // 1 and 6 show whether anything outside window columns 2 to 5 changed.
  for (int r = 1; r <= 6; ++r)
    PutText(std::string(10, static_cast<char>('0' + r)), static_cast<std::uint8_t>(r), 1, 0x07);
  SetWindow(2, 2, 5, 5);
  CurrentAttr = 0x1F;
  MoveCursor(1, 2);  // row 3
  // Rows 4 and 5 move up within the window, and its bottom row is blanked in CurrentAttr.
  DeleteLine();
  EXPECT_EQ(Cells(2, 1, 6), "222222");
  EXPECT_EQ(Cells(3, 1, 6), "344443");
  EXPECT_EQ(Cells(4, 1, 6), "455554");
  EXPECT_EQ(Cells(5, 1, 6), "5    5");
  EXPECT_EQ(ScreenAttrAt(2, 5), 0x1F);
  EXPECT_EQ(Cells(6, 1, 6), "666666");
  // Rows 3 and 4 move down again, so rows 4 and 5 look as they did at first, but the deleted 3s do
  // not return and row 3 is blank inside the window.
  InsertLine();
  EXPECT_EQ(Cells(3, 1, 6), "3    3");
  EXPECT_EQ(Cells(4, 1, 6), "444444");
  EXPECT_EQ(Cells(5, 1, 6), "555555");
  EXPECT_EQ(CursorRow(), 3);
  ClearWindow();
  EXPECT_EQ(Cells(2, 1, 6), "2    2");
  EXPECT_EQ(Cells(5, 1, 6), "5    5");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
  ScrollRectUp(1, 1, 10, 1, 5, 0x07);  // more lines than the rectangle: all blank
  EXPECT_EQ(Cells(1, 1, 10), std::string(10, ' '));
}

TEST_F(VideoTest, StandardOutputWrapsScrollsAndFollowsControls) {
  SetWindow(1, 1, 10, 3);
  CurrentAttr = 0x1E;
  WriteConsoleText("line1\r\nline2\r\n0123456789AB");
  // Line 3 filled, wrapped with a scroll: line1 is gone.
  EXPECT_EQ(Cells(1, 1, 10), "line2     ");
  EXPECT_EQ(Cells(2, 1, 10), "0123456789");
  EXPECT_EQ(Cells(3, 1, 10), "AB        ");
  EXPECT_EQ(ScreenAttrAt(1, 3), 0x1E);
  EXPECT_EQ(CursorColumn(), 3);
  // From column 3, two backspaces reach column 1 and the third has no effect; x then replaces A
  // while B stays.
  WriteConsoleText("\b\b\bx");  // no further left than the window's edge; nothing erased
  EXPECT_EQ(Cells(3, 1, 3), "xB ");
  WriteConsoleText("\ry\a");
  EXPECT_EQ(Cells(3, 1, 2), "yB");
  EXPECT_EQ(HeadlessBellCount(), 1);
  EXPECT_EQ(Cells(4, 1, 5), "     ");  // outside the window untouched
}

TEST_F(VideoTest, CursorShapesFollowTheMode) {
  struct Case {
    void (*use)();
    int start, end, monoStart, monoEnd;
  } cases[] = {
      {UseLineCursor, 6, 7, 11, 12},
      {UseTallCursor, 5, 7, 9, 12},
      {UseBlockCursor, 0, 7, 0, 12},
      {UseNoCursor, 32, 0, 32, 0},
  };
  for (bool colour : {true, false}) {
    StartHeadlessScreen(colour);
    for (const Case& c : cases) {
      c.use();
      EXPECT_EQ(CursorStartLine(), colour ? c.start : c.monoStart);
      EXPECT_EQ(CursorEndLine(), colour ? c.end : c.monoEnd);
    }
  }
  PlaceCursor(12, 7);
  UseTallCursor();
  std::uint16_t position = 0, shape = 0;
  SaveCursor(position, shape);
  // Both saved words pack two values, high byte first: row and column in the position, start and
  // end line in the shape.
  EXPECT_EQ(position, 7 * 256 + 12);
  EXPECT_EQ(shape, 9 * 256 + 12);
  UseNoCursor();
  PlaceCursor(1, 1);
  RestoreCursor(position, shape);
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorStartLine(), 9);
}

TEST_F(VideoTest, DetectVideoReportsTheDisplayAndWholeScreenWindow) {
  // A small window and a moved cursor show what DetectVideo resets: the window becomes the whole
  // screen, with zero-based edges 79 and 24, but the cursor stays.
  SetWindow(2, 2, 9, 9);
  PlaceCursor(5, 5);
  DetectVideo();
  EXPECT_EQ(VideoMode, 3);
  EXPECT_EQ(AdapterType, 4);
  EXPECT_EQ(ScreenCols, 80);
  EXPECT_EQ(ScreenRows, 25);
  EXPECT_FALSE(RetraceWait);
  EXPECT_EQ(ScreenWindow.Right, 79);
  EXPECT_EQ(ScreenWindow.Bottom, 24);
  EXPECT_EQ(CursorColumn(), 5);  // not moved
  EXPECT_EQ(CurrentAttr, 0x07);
  EXPECT_EQ(StartupScreenAttr, 0x07);
}

TEST_F(VideoTest, SuspendedScreenSendsStandardOutputToTheDosScreen) {
  SuspendScreen();
  EXPECT_TRUE(ScreenSuspended());
  WriteConsoleLine("PKZIP running");
  ResumeScreen();
  EXPECT_FALSE(ScreenSuspended());
  EXPECT_EQ(HeadlessConsoleCapture(), "PKZIP running\r\n");
  EXPECT_EQ(Cells(1, 1, 13), "PKZIP running");  // the cells follow as on the DOS screen
}

}  // namespace
