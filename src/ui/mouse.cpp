// The mouse driver layer: detection, reading, parking, speed, and the driver's state given back.
#include "ui/mouse.h"

#include "platform/heap.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse_driver.h"
#include "platform/screen/sound.h"

bool MouseAvailable = false;
bool ThreeButtons = false;

namespace {

std::uint8_t* SavedState = nullptr;
std::uint16_t SavedSize = 0;

}  // namespace

void InitMouse() {
  MouseAvailable = false;
  ThreeButtons = false;
  if (!MouseDriverInstalled()) return;  // no mouse driver (a terminal without mouse reports)
  std::uint16_t size = MouseDriverStateSize();
  if (SavedState != nullptr) FreeMem(SavedState, SavedSize);
  SavedState = nullptr;
  if (size != 0) {
    SavedState = static_cast<std::uint8_t*>(GetMem(size));
    if (SavedState != nullptr) {
      SavedSize = size;
      MouseDriverSaveState(SavedState);
    }
  }
  std::uint16_t buttons = 0;
  MouseAvailable = MouseDriverReset(buttons);
  ThreeButtons = MouseAvailable && buttons == 3;
}

std::uint16_t ReadMouse(std::uint8_t& column, std::uint8_t& row) {
  std::uint16_t x = 0, y = 0, first, second;
  do {  // a button is read only when it stays the same over 100 ms
    first = MouseDriverStatus(x, y);
    WaitMsOrKey(100);
    if (KeyWaiting()) return 0;  // a key ends the wait at once and goes first
    second = MouseDriverStatus(x, y);
  } while (first != second);
  // A click is shorter than the readings are apart: a press and its release both between
  // two readings show in neither, and count as the buttons pressed. A held button is what
  // the readings saw; its press is used up with it.
  const std::uint16_t pressed = MouseDriverTakePresses();
  if (second == 0) second = pressed;
  column = static_cast<std::uint8_t>(x / 8 + 1);
  row = static_cast<std::uint8_t>(y / 8 + 1);
  return second;
}

void PlaceMousePointer(std::uint8_t column, std::uint8_t row) {
  MouseDriverSetPosition(static_cast<std::uint16_t>(column * 8 - 1), static_cast<std::uint16_t>(row * 8 - 1));
}

void SetMouseSpeed(std::uint16_t horizontal, std::uint16_t vertical) { MouseDriverSetSpeed(horizontal, vertical); }

void RestoreMouseDriverState() {
  if (SavedState == nullptr) return;
  MouseDriverRestoreState(SavedState);
  FreeMem(SavedState, SavedSize);
  SavedState = nullptr;
  SavedSize = 0;
}
