// The three key forms, Ctrl-Break, the scripted keyboard running dry, sound and delays.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/heap.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"

namespace {

// Drives the keyboard, console and sound routines on the headless screen, which supplies scripted
// input, an elapsed-time count and a bell count. Each test queues keys, reads them back in one or
// more forms and checks what is left over. An extended key takes two ReadKeyChar calls, so its
// scan code can stay pending between reads. The fixture points BreakTermination at a counter, so a
// Ctrl-Break that ends the program is only counted here.
int Terminations = 0;
void CountTermination() { ++Terminations; }

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapInit();
    StartHeadlessScreen();
    Terminations = 0;
    BreakTermination = CountTermination;
  }
  // The hook is global; left set, it could queue keys in a later test.
  void TearDown() override { SetExhaustedKeysHook(nullptr); }
};

TEST_F(KeyboardTest, ReadKeyCharGivesZeroThenTheScanCodeOfAnExtendedKey) {
  QueueTerminalBytes("\x1bOP");  // F1
  QueueKeys("a");
  EXPECT_EQ(ReadKeyChar(), 0);
  EXPECT_TRUE(KeyWaiting());  // the pending scan code counts
  EXPECT_EQ(ReadKeyChar(), 59);
  EXPECT_EQ(ReadKeyChar(), 'a');
}

TEST_F(KeyboardTest, ReadKeyCodeKeepsThePendingScanCode) {
  QueueKey(MakeKeyCode(ScanHome, 0));
  QueueKey(MakeKeyCode(ScanEnter, 13));
  EXPECT_EQ(ReadKeyChar(), 0);
  // Takes the next whole key, scan code 1Ch above character 0Dh, and leaves Home's scan code for
  // the next ReadKeyChar.
  EXPECT_EQ(ReadKeyCode(), 0x1C0D);
  EXPECT_EQ(ReadKeyChar(), ScanHome);
}

TEST_F(KeyboardTest, MenuKeyCodesAndKeysWithShift) {
  QueueTerminalBytes("\x1bx");
  QueueTerminalBytes("\x1b[1;5D");
  QueueKeys("q");
  EXPECT_EQ(ReadMenuKey(), KeyAltX);
  EXPECT_EQ(ReadMenuKey(), KeyCtrlLeft);
  EXPECT_EQ(ReadMenuKey(), 'q');

  QueueTerminalBytes("\x1b[1;5P");  // Ctrl-F1
  QueueTerminalBytes("\x05");       // Ctrl-E
  std::uint16_t scan = 0, ch = 0, shift = 0;
  ReadKeyWithShift(scan, ch, shift);
  EXPECT_EQ(scan, ScanCtrlF1);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(shift & ShiftCtrl, ShiftCtrl);
  ReadKeyWithShift(scan, ch, shift);
  EXPECT_EQ(scan, ScanE);
  // Ctrl-E is character 5, E being the fifth letter, while the scan code is still that of the E
  // key.
  EXPECT_EQ(ch, 5);
  EXPECT_EQ(shift, ShiftCtrl);
}

TEST_F(KeyboardTest, WaitKeyLeavesAnArrowsScanCodePending) {
  QueueTerminalBytes("\x1b[B");
  WaitKey(true);
  EXPECT_EQ(HeadlessBellCount(), 1);  // the two tones ring the bell once
  EXPECT_EQ(HeadlessElapsedMs(), 600u);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyChar(), ScanDown);
}

TEST_F(KeyboardTest, CtrlBreakWithBreakCheckOffReadsAsCtrlC) {
  BreakCheck = false;
  QueueCtrlBreak();
  // Two breaks, because each of the two read forms below uses one up.
  QueueCtrlBreak();
  EXPECT_EQ(ReadKeyChar(), 3);
  EXPECT_EQ(ReadKeyCode(), 0);
  WriteConsoleText("still here");
  EXPECT_EQ(Terminations, 0);
}

TEST_F(KeyboardTest, CtrlBreakWithBreakCheckOnEchoesAndEndsAtTheNextRead) {
  QueueKeys("a");
  QueueCtrlBreak();
  QueueKeys("b");
  EXPECT_EQ(ReadKeyChar(), 'a');
  EXPECT_EQ(Terminations, 0);
  EXPECT_EQ(ReadKeyChar(), 3);
  EXPECT_EQ(Terminations, 1);
  EXPECT_EQ(ScreenRowText(1).substr(0, 2), "^C");
  EXPECT_EQ(CursorRow(), 2);            // carriage return and line feed followed the echo
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);  // the key typed after the break is still to come
}

TEST_F(KeyboardTest, CtrlBreakOnIsActedOnAtTheNextStandardOutputWrite) {
  QueueCtrlBreak();
  EXPECT_EQ(ReadKeyCode(), 0);  // ReadKeyCode never acts on it
  EXPECT_EQ(Terminations, 0);
  WriteConsoleText("x");
  EXPECT_EQ(Terminations, 1);
}

TEST_F(KeyboardTest, AnEmptyScriptReadsAsEscAndCallsTheHook) {
  static int hookCalls = 0;
  // The static keeps its value when the test is repeated in one process, so it is reset here.
  hookCalls = 0;
  SetExhaustedKeysHook([] {
    if (++hookCalls == 1) QueueKeys("z");
  });
  EXPECT_FALSE(KeyWaiting());     // waiting for nothing does not invent keys
  EXPECT_EQ(ReadKeyChar(), 'z');  // the hook queued it
  EXPECT_EQ(ReadKeyChar(), 27);
  EXPECT_EQ(ReadKeyCode(), 0x011B);
  // Each read that found the queue empty called the hook: the first got "z", the other two got
  // Esc, so three calls but two exhausted reads.
  EXPECT_EQ(hookCalls, 3);
  EXPECT_EQ(HeadlessExhaustedReads(), 2);
}

TEST_F(KeyboardTest, FlushKeyboardDropsWhatWasTypedButNotWhatIsStillToBeTyped) {
  QueueTerminalBytes("\x1bOQ");
  EXPECT_EQ(ReadKeyChar(), 0);
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
  QueueTerminalBytes("ab");  // typed together: both in the buffer at once
  QueueKeys("c");
  EXPECT_EQ(ReadKeyChar(), 'a');
  // Drops "b", which arrived together with "a"; "c" was queued separately and survives.
  FlushKeyboard();
  EXPECT_EQ(ReadKeyChar(), 'c');
}

TEST_F(KeyboardTest, SpeakerAndTunes) {
  WaitMs(0);
  EXPECT_EQ(HeadlessElapsedMs(), 0u);
  // 18 stays silent and 19 sounds, which pins the lowest audible frequency.
  SpeakerOn(18);
  EXPECT_FALSE(SpeakerSounding());
  EXPECT_EQ(HeadlessBellCount(), 0);
  SpeakerOn(19);
  EXPECT_TRUE(SpeakerSounding());
  EXPECT_EQ(HeadlessBellCount(), 1);
  SpeakerOff();

  Settings.SoundOn = 0;
  Alarm();
  Chime();
  EXPECT_EQ(HeadlessBellCount(), 1);
  EXPECT_EQ(HeadlessElapsedMs(), 0u);
  Settings.SoundOn = 1;
  Alarm();
  EXPECT_EQ(HeadlessElapsedMs(), 500u);
  Chime();
  // The chime adds 300 ms to the alarm's 500, and each tune adds one bell to the one from
  // SpeakerOn(19).
  EXPECT_EQ(HeadlessElapsedMs(), 800u);
  EXPECT_EQ(HeadlessBellCount(), 3);
  EXPECT_FALSE(SpeakerSounding());
}

}  // namespace
