// The mouse driver over terminal mouse reports.
#include "platform/screen/mouse_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

namespace {

// What the driver keeps, and what its state save copies.
struct DriverState {
  std::uint16_t X, Y;            // pixels of the invisible pointer when placed
  std::uint16_t SpeedH, SpeedV;  // mickeys per 8 pixels
  std::uint8_t Reporting;        // the terminal was asked for mouse reports
};

DriverState State{320, 96, 8, 16, 0};
std::uint16_t Buttons = 0;
std::uint16_t Pressed = 0;            // buttons pressed since last asked, released or not
int TermColumn = 0, TermRow = 0;      // last reported terminal cell; 0 = none yet
int AnchorColumn = 0, AnchorRow = 0;  // terminal cell when the pointer was placed; 0 = not known
int WheelRows = 0;                    // wheel notches since the pointer was placed, as rows

constexpr int CellPixels = 8;

void ButtonChange(std::uint8_t button, bool down) {
  // Terminal order left, middle, right; the driver's mask is left 1, right 2, middle 4.
  static constexpr std::uint16_t Bit[3] = {1, 4, 2};
  if (button > 2) return;
  if (down) {
    Buttons |= Bit[button];
    Pressed |= Bit[button];
  } else {
    Buttons &= static_cast<std::uint16_t>(~Bit[button]);
  }
}

}  // namespace

void MouseDriverReport(const MouseReport& r) {
  TermColumn = r.Column;
  TermRow = r.Row;
  if (AnchorColumn == 0) {  // first news of the pointer since it was placed: it is there
    AnchorColumn = TermColumn;
    AnchorRow = TermRow;
  }
  switch (r.What) {
    case MouseReport::Press: ButtonChange(r.Button, true); break;
    case MouseReport::Release: ButtonChange(r.Button, false); break;
    case MouseReport::ReleaseAll: Buttons = 0; break;
    case MouseReport::WheelUp: WheelRows -= 2; break;
    case MouseReport::WheelDown: WheelRows += 2; break;
    case MouseReport::Motion: break;
  }
}

bool MouseDriverInstalled() { return ActivePresenter().MouseReporting(State.Reporting != 0); }

bool MouseDriverReset(std::uint16_t& buttons) {
  buttons = 0;
  if (!ActivePresenter().MouseReporting(true)) return false;
  State = DriverState{320, 96, 8, 16, 1};
  Buttons = Pressed = 0;
  AnchorColumn = TermColumn;
  AnchorRow = TermRow;
  WheelRows = 0;
  buttons = 3;  // terminals report left, middle and right
  return true;
}

std::uint16_t MouseDriverStatus(std::uint16_t& x, std::uint16_t& y) {
  ActivePresenter().PollInput(0);
  int dx = AnchorColumn == 0 ? 0 : (TermColumn - AnchorColumn) * CellPixels;
  int dy = ((AnchorRow == 0 ? 0 : TermRow - AnchorRow) + WheelRows) * CellPixels;
  int maxX = ScreenCols * CellPixels - 1, maxY = ScreenRows * CellPixels - 1;
  x = static_cast<std::uint16_t>(std::clamp(State.X + dx, 0, maxX));
  y = static_cast<std::uint16_t>(std::clamp(State.Y + dy, 0, maxY));
  return Buttons;
}

std::uint16_t MouseDriverTakePresses() {
  ActivePresenter().PollInput(0);
  std::uint16_t pressed = Pressed;
  Pressed = 0;
  return pressed;
}

void MouseDriverSetPosition(std::uint16_t x, std::uint16_t y) {
  ActivePresenter().PollInput(0);
  State.X = x;
  State.Y = y;
  AnchorColumn = TermColumn;
  AnchorRow = TermRow;
  WheelRows = 0;
}

// The terminal reports whole cells, one report a cell moved: the pointer follows it cell for
// cell whatever the speed, which is kept for what reads it back.
void MouseDriverSetSpeed(std::uint16_t horizontal, std::uint16_t vertical) {
  State.SpeedH = horizontal;
  State.SpeedV = vertical;
}

void MouseDriverSpeed(std::uint16_t& horizontal, std::uint16_t& vertical) {
  horizontal = State.SpeedH;
  vertical = State.SpeedV;
}

std::uint16_t MouseDriverStateSize() { return sizeof(DriverState); }

void MouseDriverSaveState(std::uint8_t* buffer) { std::memcpy(buffer, &State, sizeof State); }

void MouseDriverRestoreState(const std::uint8_t* buffer) {
  std::memcpy(&State, buffer, sizeof State);
  ActivePresenter().MouseReporting(State.Reporting != 0);
}

void ResetMouseDriver() {
  State = DriverState{320, 96, 8, 16, 0};
  Buttons = Pressed = 0;
  TermColumn = TermRow = AnchorColumn = AnchorRow = WheelRows = 0;
}

void MouseReportingResumed() { Buttons = Pressed = 0; }
