// The keyboard: the BIOS buffer that the presenters fill, the three key forms and Ctrl-Break.
#include "platform/screen/keyboard.h"

#include <cstdlib>
#include <deque>

#include "platform/screen/keyboard_input.h"
#include "platform/screen/mouse_driver.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"

namespace {

struct BiosKey {
  std::uint16_t Code;
  std::uint8_t Shift;
};

// The BIOS buffer holds 15 keys; a terminal pastes faster than a PC keyboard types, so this
// one holds more before it drops keys.
constexpr std::size_t BufferLimit = 256;
std::deque<BiosKey> Buffer;
// Second half of an extended key whose first byte, 0, ReadKeyChar has already returned. Zero means
// nothing is owed.
std::uint8_t PendingScan = 0;
bool BreakPending = false;
std::uint8_t LastShift = 0;

void DefaultBreakTermination() {
  ShutdownScreen();
  std::exit(130);  // ended by the user's interrupt key, as a shell reports it
}

void DefaultHiddenScreenQuit() {
  ShutdownScreen();
  std::exit(0);
}

// The handler draws; whatever it calls that looks for keys does not start it again.
void ActOnResize() {
  static bool acting = false;
  if (acting || ScreenResizeHandler == nullptr || !ScreenSizeChanged()) return;
  acting = true;
  ScreenResizeHandler();
  acting = false;
}

BiosKey WaitBiosKey() {
  while (Buffer.empty()) {
    ActOnResize();
    UpdateScreen();
    ActivePresenter().PollInput(-1);
  }
  BiosKey key = Buffer.front();
  Buffer.pop_front();
  LastShift = key.Shift;
  return key;
}

}  // namespace

bool BreakCheck = true;
void (*BreakTermination)() = DefaultBreakTermination;
void (*HiddenScreenQuit)() = DefaultHiddenScreenQuit;
void (*ScreenResizeHandler)() = nullptr;

void QuitFromHiddenScreen() { HiddenScreenQuit(); }

void DeliverKey(std::uint16_t code, std::uint8_t shift) {
  if (Buffer.size() < BufferLimit) Buffer.push_back({code, shift});
}

void DeliverInput(const std::vector<InputEvent>& events) {
  for (const InputEvent& ev : events) {
    switch (ev.What) {
      case InputEvent::Key: DeliverKey(ev.Code, ev.Shift); break;
      case InputEvent::CtrlBreak:
        BreakPending = BreakCheck;  // what the Ctrl-Break interrupt handler does
        DeliverKey(CtrlBreakCode, ev.Shift);
        break;
      case InputEvent::Mouse: MouseDriverReport(ev.Pointer); break;
    }
  }
}

std::size_t BufferedKeys() { return Buffer.size(); }

void ResetKeyboard() {
  Buffer.clear();
  PendingScan = 0;
  BreakPending = false;
  LastShift = 0;
}

void ActOnBreak() {
  if (!BreakPending) return;
  BreakPending = false;
  Buffer.clear();
  PendingScan = 0;
  ActivePresenter().DiscardInput();
  WriteConsoleText("^C\r\n");
  BreakTermination();
}

bool KeyWaiting() {
  if (PendingScan != 0) return true;
  if (Buffer.empty()) {
    UpdateScreen();
    ActivePresenter().PollInput(0);
    if (Buffer.empty()) ActOnResize();
  }
  return !Buffer.empty();
}

// Does not call ActOnBreak, so a break read here as 0 stays pending until the next ReadKeyChar or
// other ActOnBreak step.
std::uint16_t ReadKeyCode() { return WaitBiosKey().Code; }

std::uint8_t ReadKeyChar() {
  std::uint8_t result;
  if (PendingScan != 0) {
    result = PendingScan;
    PendingScan = 0;
  } else {
    BiosKey key = WaitBiosKey();
    auto ch = static_cast<std::uint8_t>(key.Code & 0xFF);
    auto scan = static_cast<std::uint8_t>(key.Code >> 8);
    if (ch != 0) {
      result = ch;
    } else if (scan != 0) {
      PendingScan = scan;
      result = 0;
    } else {
      result = 3;  // Ctrl-Break reads as Ctrl-C
    }
  }
  ActOnBreak();
  return result;
}

std::uint8_t ReadMenuKey() {
  std::uint8_t ch = ReadKeyChar();
  if (ch != 0) return ch;
  return static_cast<std::uint8_t>(128 + ReadKeyChar());
}

void WaitKey(bool beep) {
  if (beep) {
    SpeakerOn(400);
    WaitMs(300);
    SpeakerOn(800);
    WaitMs(300);
    SpeakerOff();
  }
  ReadKeyChar();
}

void ReadKeyWithShift(std::uint16_t& scanCode, std::uint16_t& charCode, std::uint16_t& shiftState) {
  BiosKey key = WaitBiosKey();
  scanCode = key.Code >> 8;
  charCode = key.Code & 0xFF;
  shiftState = key.Shift;
}

std::uint8_t ShiftState() { return LastShift; }

void FlushKeyboard() {
  ActivePresenter().DiscardInput();
  Buffer.clear();
  PendingScan = 0;
}
