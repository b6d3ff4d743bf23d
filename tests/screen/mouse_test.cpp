// The invisible, parked pointer over terminal mouse reports.
#include <gtest/gtest.h>

#include "platform/heap.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse_driver.h"
#include "platform/screen/screen.h"
#include "ui/mouse.h"

namespace {

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapInit();
    StartHeadlessScreen();
    SetHeadlessMouse(true);
    InitMouse();
  }
  void TearDown() override {
    RestoreMouseDriverState();
    SetHeadlessMouse(false);
  }

  // Lets the queued reports in, as the main loop's KeyWaiting and ReadMouse do.
  static std::uint16_t Read(std::uint8_t& column, std::uint8_t& row) {
    while (HeadlessQueuedKeys() > 0 && !KeyWaiting()) {}
    return ReadMouse(column, row);
  }
};

TEST_F(MouseTest, NoMouseReportsMeansNoMouse) {
  RestoreMouseDriverState();
  SetHeadlessMouse(false);
  InitMouse();
  EXPECT_FALSE(MouseAvailable);
  EXPECT_FALSE(ThreeButtons);
}

TEST_F(MouseTest, MotionCountsFromWhereThePointerWasParked) {
  ASSERT_TRUE(MouseAvailable);
  EXPECT_TRUE(ThreeButtons);
  QueueMouse(5, 20, 0);  // wherever the terminal pointer happens to be
  std::uint8_t column = 0, row = 0;
  Read(column, row);
  PlaceMousePointer(40, 12);
  EXPECT_EQ(ReadMouse(column, row), 0);
  EXPECT_EQ(column, 40);
  EXPECT_EQ(row, 12);

  struct Step {
    int termColumn, termRow, column, row;
  } steps[] = {
      {5, 21, 40, 13}, {5, 22, 40, 14}, {5, 16, 40, 8}, {17, 20, 52, 12}, {1, 1, 36, 1},
  };
  for (const Step& s : steps) {
    QueueMouse(static_cast<std::uint8_t>(s.termColumn), static_cast<std::uint8_t>(s.termRow), 0);
    Read(column, row);
    EXPECT_EQ(column, s.column) << s.termColumn << "," << s.termRow;
    EXPECT_EQ(row, s.row) << s.termColumn << "," << s.termRow;
  }
  QueueMouse(70, 40, 0);  // far beyond the screen's edges: the pointer stops there
  Read(column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 25);

  PlaceMousePointer(40, 12);  // parked again: the terminal pointer's place is the new origin
  ReadMouse(column, row);
  EXPECT_EQ(column, 40);
  EXPECT_EQ(row, 12);
}

TEST_F(MouseTest, ThePointerFirstSeenAfterParkingIsTheOrigin) {
  PlaceMousePointer(40, 12);
  QueueMouse(70, 3, 0);
  std::uint8_t column = 0, row = 0;
  Read(column, row);
  EXPECT_EQ(column, 40);
  EXPECT_EQ(row, 12);
}

TEST_F(MouseTest, ButtonsInTheDriversMask) {
  PlaceMousePointer(40, 12);
  struct Step {
    std::uint16_t buttons;
  } steps[] = {
      {MouseLeft}, {MouseRight}, {MouseLeft | MouseRight}, {MouseMiddle}, {MouseLeft | MouseMiddle | MouseRight}, {0}};
  std::uint8_t column = 0, row = 0;
  for (const Step& s : steps) {
    QueueMouse(40, 12, s.buttons);
    while (HeadlessQueuedKeys() > 0) KeyWaiting();
    EXPECT_EQ(ReadMouse(column, row), s.buttons);
  }
}

TEST_F(MouseTest, WheelNudgesThePointerTwoRowsANotch) {
  QueueTerminalBytes("\x1b[<0;40;12M\x1b[<0;40;12m");
  while (HeadlessQueuedKeys() > 0) KeyWaiting();
  PlaceMousePointer(40, 12);
  QueueTerminalBytes("\x1b[<65;40;12M");
  std::uint8_t column = 0, row = 0;
  Read(column, row);
  EXPECT_EQ(row, 14);
  QueueTerminalBytes("\x1b[<64;40;12M\x1b[<64;40;12M");
  Read(column, row);
  EXPECT_EQ(row, 10);
}

TEST_F(MouseTest, SpeedAndStateGoBackToTheDriver) {
  SetMouseSpeed(24, 8);
  std::uint16_t h = 0, v = 0;
  MouseDriverSpeed(h, v);
  EXPECT_EQ(h, 24);
  EXPECT_EQ(v, 8);
  std::uint32_t freeBefore = MemAvail();
  RestoreMouseDriverState();
  MouseDriverSpeed(h, v);
  EXPECT_EQ(h, 8);  // the state saved before the reset
  EXPECT_EQ(v, 16);
  EXPECT_GT(MemAvail(), freeBefore);  // the saved state's buffer is freed
}

}  // namespace

namespace {

// A click shorter than the 100 ms between two readings: the press and the release arrive
// together, the readings see no button, and the click still counts, once.
TEST_F(MouseTest, AClickBetweenTwoReadingsCountsOnce) {
  ASSERT_TRUE(MouseAvailable);
  PlaceMousePointer(40, 12);
  for (std::uint16_t buttons :
       std::initializer_list<std::uint16_t>{MouseLeft, MouseRight, MouseLeft | MouseRight, MouseMiddle}) {
    SCOPED_TRACE(buttons);
    QueueMouse(40, 12, buttons);
    QueueMouse(40, 12, 0);
    std::uint8_t column = 0, row = 0;
    EXPECT_EQ(Read(column, row), buttons);
    EXPECT_EQ(column, 40);
    EXPECT_EQ(ReadMouse(column, row), 0);  // used up
  }
  // A held button is read as held; its release after the read is no second click.
  QueueMouse(40, 12, MouseLeft);
  std::uint8_t column = 0, row = 0;
  EXPECT_EQ(Read(column, row), MouseLeft);
  QueueMouse(40, 12, 0);
  EXPECT_EQ(Read(column, row), 0);
}

// A child program had the terminal with mouse reporting off: a button pressed before it and
// released during it is not still held afterwards.
TEST_F(MouseTest, AButtonPressedBeforeAChildIsReleasedAfterIt) {
  ASSERT_TRUE(MouseAvailable);
  QueueMouse(10, 10, MouseLeft);
  std::uint8_t column = 0, row = 0;
  EXPECT_EQ(Read(column, row), MouseLeft);
  SuspendScreen();
  ResumeScreen();
  EXPECT_EQ(ReadMouse(column, row), 0);
}

// A key typed while the mouse is read ends the 100 ms wait at once, and wins.
TEST_F(MouseTest, AKeyEndsTheMouseWaitAtOnce) {
  ASSERT_TRUE(MouseAvailable);
  std::uint8_t column = 40, row = 12;
  std::uint32_t before = HeadlessElapsedMs();
  QueueKey(MakeKeyCode(ScanDown, 0));
  EXPECT_EQ(ReadMouse(column, row), 0);
  EXPECT_EQ(HeadlessElapsedMs() - before, 0u);
  EXPECT_EQ(column, 40);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(ReadKeyCode(), MakeKeyCode(ScanDown, 0));
}

}  // namespace
