// The headless presenter and the scripted keyboard and mouse of the tests.
#include "platform/screen/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/hook.h"
#include "codepage/cp437.h"
#include "platform/screen/host_text.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/mouse_driver.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

namespace {

// Stands in for the terminal and the keyboard in tests. The queue functions append items to a
// script; when the program polls for input, the presenter turns the front item into input events
// and hands them to the keyboard. Once the script is empty, a blocking poll or a long run of idle
// sleeps calls the hook and then supplies Esc. Script, counters and pretended size live in one
// global object, which StartHeadlessScreen replaces, so anything queued before it is lost.
struct ScriptItem {
  enum Kind { Key, Bytes, Mouse } What;
  std::uint16_t Code;
  std::uint8_t Shift;
  std::string Text;
  MouseReport Pointer;
};

struct HeadlessState {
  std::deque<ScriptItem> Script;
  KeyDecoder Decoder;
  bool Mouse = false;
  ::Hook<void()> Exhaust{[] {}};
  int Exhausted = 0;
  int IdleSleeps = 0;
  int Bells = 0;
  std::uint32_t ElapsedMs = 0;
  std::string Console;
  int ConsoleClears = 0;
  std::uint16_t MouseButtons = 0;                  // as the queued reports leave them
  int Cols = MinScreenCols, Rows = MinScreenRows;  // the pretended terminal's size
};

HeadlessState Headless;

// A mouse loop that waits with WaitMs and finds nothing for this long has run out of script.
constexpr int IdleSleepLimit = 50;

// The script must not be empty; both callers test that first. Delivering an item also ends any run
// of dry reads or idle sleeps.
void DeliverOne() {
  ScriptItem item = std::move(Headless.Script.front());
  Headless.Script.pop_front();
  Headless.Exhausted = 0;
  Headless.IdleSleeps = 0;
  std::vector<InputEvent> events;
  switch (item.What) {
    case ScriptItem::Key: events.push_back(InputEvent{InputEvent::Key, item.Code, item.Shift, {}}); break;
    case ScriptItem::Bytes:
      // The bytes arrive together, and nothing is waiting behind them.
      DecodeInput(Headless.Decoder, item.Text, events);
      // Flushing turns a lone Esc byte into the Esc key and drops an unfinished sequence, so a
      // sequence split over two QueueTerminalBytes calls is not joined.
      FlushInput(Headless.Decoder, events);
      break;
    case ScriptItem::Mouse: events.push_back(InputEvent{InputEvent::Mouse, 0, 0, item.Pointer}); break;
  }
  DeliverInput(events);
}

// When the hook queues something, no Esc is made and the item waits for the next poll.
void RunDry() {
  Headless.Exhaust();
  if (!Headless.Script.empty()) return;
  // With the limit at 1000, dry reads 1 to 1000 get Esc and the 1001st aborts.
  if (++Headless.Exhausted > HeadlessExhaustedLimit) {
    std::fprintf(stderr, "headless keyboard: %d reads after the script ran out; stopping\n", HeadlessExhaustedLimit);
    std::abort();
  }
  // Esc bypasses the script, so DeliverOne does not reset the count of dry reads.
  DeliverKey(MakeKeyCode(ScanEsc, 27), 0);
}

class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(bool colour) : colour_(colour) {}
  bool Colour() const override { return colour_; }
  void Size(int& cols, int& rows) const override {
    cols = Headless.Cols;
    rows = Headless.Rows;
  }
  void Show(const ScreenCell*, int, int, const CursorView&) override {}
  // Only a negative timeout can run the script dry; a poll with zero or a positive timeout returns
  // with nothing. An item may also yield no key, as a mouse report does.
  void PollInput(int timeoutMs) override {
    // One script item at a time, as the program takes the keys: a Ctrl-Break queued after a
    // key is pressed after that key was read.
    if (BufferedKeys() == 0 && !Headless.Script.empty())
      DeliverOne();
    else if (timeoutMs < 0 && BufferedKeys() == 0)
      RunDry();
  }
  void DiscardInput() override {}
  void Sleep(std::uint32_t milliseconds) override {
    Headless.ElapsedMs += milliseconds;
    if (BufferedKeys() == 0 && Headless.Script.empty()) {
      // What counts is the number of idle sleeps in a row, not their length.
      if (++Headless.IdleSleeps >= IdleSleepLimit) {
        Headless.IdleSleeps = 0;
        RunDry();
      }
    } else {
      Headless.IdleSleeps = 0;
    }
  }
  // A queued key ends the wait at once; mouse reports keep the script's pace, one a reading.
  void SleepUntilKey(std::uint32_t milliseconds) override {
    if (BufferedKeys() == 0 && !Headless.Script.empty() && Headless.Script.front().What != ScriptItem::Mouse)
      DeliverOne();
    // The clock stands still when a key is ready. A mouse item left at the front keeps Sleep from
    // counting this as idle.
    if (BufferedKeys() == 0) Sleep(milliseconds);
  }
  void Bell() override { ++Headless.Bells; }
  bool MouseReporting(bool) override { return Headless.Mouse; }
  void Suspend() override {}
  void Resume() override {}
  void ConsoleText(std::string_view text) override { Headless.Console.append(text); }
  void ClearConsole() override { ++Headless.ConsoleClears; }
  void Shutdown() override {}

 private:
  bool colour_;
};

}  // namespace

// Nothing is notified here; the presenter reports the new size when Size is next called.
void ResizeHeadlessTerminal(int cols, int rows) {
  Headless.Cols = cols;
  Headless.Rows = rows;
}

std::unique_ptr<Presenter> MakeHeadlessPresenter(bool colour) { return std::make_unique<HeadlessPresenter>(colour); }

void StartHeadlessScreen(bool colour, int cols, int rows) {
  // The state is replaced and the size set before InitScreen runs, so the new presenter already
  // answers with the requested size.
  Headless = HeadlessState{};
  Headless.Cols = cols;
  Headless.Rows = rows;
  InstallPresenter(MakeHeadlessPresenter(colour));
  ResetMouseDriver();
  InitScreen();
}

void QueueKey(std::uint16_t code, std::uint8_t shift) {
  Headless.Script.push_back({ScriptItem::Key, code, shift, {}, {}});
}

// 'A' becomes 1E41h with left Shift. Control characters get scan code 0, so a carriage return is
// queued as 000Dh, not as Enter's 1C0Dh.
void QueueKeys(std::string_view characters) {
  for (char ch : characters) {
    std::uint8_t shift = 0;
    std::uint16_t code = KeyOfCharacter(static_cast<std::uint8_t>(ch), shift);
    QueueKey(code, shift);
  }
}

void QueueTerminalBytes(std::string_view bytes) {
  Headless.Script.push_back({ScriptItem::Bytes, 0, 0, std::string(bytes), {}});
}

// The decoder makes a CtrlBreak event of this byte, whereas QueueKey would deliver an ordinary key
// event.
void QueueCtrlBreak() { QueueTerminalBytes("\x03"); }

void QueueMouse(std::uint8_t column, std::uint8_t row, std::uint16_t buttons) {
  // As a terminal reports it: the motion, then a press or release for each button that changed.
  std::uint16_t& down = Headless.MouseButtons;
  // The motion is queued even when the position is unchanged.
  Headless.Script.push_back({ScriptItem::Mouse, 0, 0, {}, {column, row, 0, MouseReport::Motion}});
  // Going from mask 1 to mask 2 queues a release of button 0, then a press of button 2.
  static constexpr std::uint16_t Bit[3] = {1, 4, 2};  // terminal order left, middle, right
  for (std::uint8_t b = 0; b < 3; ++b) {
    bool want = (buttons & Bit[b]) != 0, was = (down & Bit[b]) != 0;
    if (want != was)
      Headless.Script.push_back(
          {ScriptItem::Mouse, 0, 0, {}, {column, row, b, want ? MouseReport::Press : MouseReport::Release}});
  }
  down = buttons;
}

void SetHeadlessMouse(bool present) { Headless.Mouse = present; }
void SetExhaustedKeysHook(ExhaustedKeysHook hook) { Headless.Exhaust = hook; }
// Falls back to 0 once a script item is delivered.
int HeadlessExhaustedReads() { return Headless.Exhausted; }
// Counts script items, not keys: a whole byte string is one, and each mouse report is one.
std::size_t HeadlessQueuedKeys() { return Headless.Script.size() + BufferedKeys(); }

// The row must lie within 1 to ScreenRows; it is not checked.
std::string ScreenRowText(int row) {
  std::string out;
  for (int c = 0; c < ScreenCols; ++c) out += static_cast<char>(VideoRam[(row - 1) * ScreenCols + c].Char);
  return out;
}

std::string ScreenRowUtf8(int row) {
  std::vector<std::string> glyphs;
  HostTextGlyphs(VideoRam, static_cast<std::size_t>(ScreenCols) * ScreenRows, glyphs);
  std::string out;
  for (int c = 0; c < ScreenCols; ++c) {
    const std::size_t at = static_cast<std::size_t>(row - 1) * ScreenCols + c;
    if (glyphs[at] == HostTextRightHalf) continue;  // the wide character before covers it
    // An empty glyph means the cell shows its own code.
    if (!glyphs[at].empty())
      out += glyphs[at];
    else
      AppendUtf8(out, Cp437ToUnicode[VideoRam[at].Char]);
  }
  return out;
}

// With 80 columns, column 3 of row 2 is cell 82.
std::uint8_t ScreenAttrAt(int column, int row) { return VideoRam[(row - 1) * ScreenCols + (column - 1)].Attr; }

int HeadlessBellCount() { return Headless.Bells; }
int HeadlessConsoleClears() { return Headless.ConsoleClears; }
std::uint32_t HeadlessElapsedMs() { return Headless.ElapsedMs; }
// Refers to the live text, so copy it to keep it past later output or a clear.
const std::string& HeadlessConsoleCapture() { return Headless.Console; }
void ClearHeadlessConsoleCapture() { Headless.Console.clear(); }
