// The terminal presenter on a pseudo-terminal: what reaches the terminal, and keys read back
// through the real input path.
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/heap.h"
#include "platform/screen/host_text.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

namespace {

class TerminalPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    auto presenter = MakeTerminalPresenter(slave_, slave_, "xterm-256color");
    ASSERT_TRUE(presenter);
    InstallPresenter(std::move(presenter));
    HeapInit();
    InitScreen();
    UpdateScreen();
    Drain();
  }
  void TearDown() override {
    ShutdownScreen();
    close(slave_);
    close(master_);
  }

  // Everything the terminal was sent since the last call.
  std::string Drain() {
    std::string out;
    char buf[8192];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalPresenterTest, OnlyChangedCellsReachTheTerminal) {
  PutText("HELLO WORLD", 1, 1, 0x1E);
  DrawFrame(1, 3, 10, 5, 0x1F, 0x1F, "");
  UpdateScreen();
  std::string first = Drain();
  EXPECT_NE(first.find("HELLO WORLD"), std::string::npos);
  EXPECT_NE(first.find("\u2552\u2550"), std::string::npos);  // CP437 D5h CDh as UTF-8

  PutText("J", 1, 1, 0x1E);
  PutText("HELLO", 10, 1, 0x07);  // unchanged text written again is no change
  PutText("HELLO", 10, 1, 0x07);
  UpdateScreen();
  std::string second = Drain();
  EXPECT_NE(second.find('J'), std::string::npos);
  EXPECT_EQ(second.find("WORLD"), std::string::npos) << second;
  UpdateScreen();
  EXPECT_EQ(Drain().find("HELLO"), std::string::npos);  // nothing new: nothing sent again
}

TEST_F(TerminalPresenterTest, HostTextReachesTheTerminalInItsOwnCharactersWhileItsCellsStay) {
  // "Łódź 日" and an escape sequence a name could carry.
  PutHostText(
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5\x1b[2J",
      25, 3, 39, 0x0F);
  UpdateScreen();
  std::string first = Drain();
  // Each character the code page lacks goes as itself (the cell after it is addressed anew).
  EXPECT_NE(first.find("\xC5\x81"), std::string::npos) << first;
  EXPECT_NE(first.find("\xC3\xB3"
                       "d\xC5\xBA"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("\xE6\x97\xA5"), std::string::npos) << first;
  EXPECT_EQ(first.find("\x1b[2J"), std::string::npos) << first;

  // A box over the name shows the box; closing it (the cells put back) shows the name again.
  std::uint8_t* saved = nullptr;
  ASSERT_TRUE(SaveRect(1, 24, 20, 25, true, saved));
  PutText(std::string(18, '#'), 25, 1, 0x1E);
  UpdateScreen();
  std::string covered = Drain();
  EXPECT_NE(covered.find("##########"), std::string::npos) << covered;
  EXPECT_EQ(covered.find("\xE6\x97\xA5"), std::string::npos) << covered;
  RestoreRect(1, 24, 20, 25, true, saved);
  UpdateScreen();
  std::string back = Drain();
  EXPECT_NE(back.find("\xC5\x81"), std::string::npos) << back;
  EXPECT_NE(back.find("\xE6\x97\xA5"), std::string::npos) << back;

  // Another name with the same code page form is a change too.
  PutHostText(
      "\xC5\x83\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5\x1b[2J",
      25, 3, 39, 0x0F);  // "Ńódź 日"
  UpdateScreen();
  EXPECT_NE(Drain().find("\xC5\x83"), std::string::npos);
}

// Without UTF-8 the cells go out as the terminal's own characters: a host name's accented
// letters as their plain letters, its cut mark as ">", what has no likeness as "?".
TEST(TerminalPresenterPlain, HostTextShowsAsPlainLettersWithoutUtf8) {
  // The presenter takes the locale from the environment.
  const char* was = std::getenv("LC_ALL");
  const std::string lcAll = was != nullptr ? was : "";
  setenv("LC_ALL", "C", 1);
  std::setlocale(LC_ALL, "C");
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  auto presenter = MakeTerminalPresenter(slave, slave, "xterm-256color");
  ASSERT_TRUE(presenter);
  InstallPresenter(std::move(presenter));
  HeapInit();
  InitScreen();
  PutHostText(
      "r\xC3\xA9sum\xC3\xA9 \xC3\x87"
      "a \xC5\x81\xC3\xB3"
      "d\xC5\xBA affs_hardblocks.h",
      25, 3, 30, 0x0F);
  UpdateScreen();
  std::string out;
  char buf[8192];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 100) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ShutdownScreen();
  close(slave);
  close(master);
  if (was != nullptr)
    setenv("LC_ALL", lcAll.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_NE(out.find("resume"), std::string::npos) << out;
  EXPECT_NE(out.find("resume Ca ?od? affs_hardblock>"), std::string::npos) << out;
  EXPECT_EQ(out.find("\xC3"), std::string::npos) << out;  // no UTF-8 at all
}

TEST_F(TerminalPresenterTest, KeysComeThroughTheDecoderAndEscAloneIsEsc) {
  Type("\x1b[1;5P");
  EXPECT_EQ(ReadKeyCode(), 0x5E00);
  Type("\x1b");
  EXPECT_EQ(ReadKeyCode(), 0x011B);  // nothing followed within the grace time
  Type("\x1bx\x1bOk");
  EXPECT_EQ(ReadKeyCode(), 0x2D00);
  EXPECT_EQ(ReadKeyCode(), 0x4E2B);
  Type("\x1b[99~q");  // an unknown sequence leaves no key behind
  EXPECT_EQ(ReadKeyCode(), 0x1071);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(TerminalPresenterTest, TooSmallTerminalGetsAMessageThenTheScreenAgain) {
  PutText("PANEL TEXT", 2, 2, 0x07);
  UpdateScreen();
  Drain();
  winsize small{};
  small.ws_row = 20;
  small.ws_col = 70;
  ioctl(master_, TIOCSWINSZ, &small);
  raise(SIGWINCH);  // the test is not the terminal's foreground process, so it is not told
  KeyWaiting();
  std::string message = Drain();
  EXPECT_NE(message.find("needs a terminal of 80 x 24; this one is 70 x 20"), std::string::npos) << message;
  winsize large{};
  large.ws_row = 30;
  large.ws_col = 100;
  ioctl(master_, TIOCSWINSZ, &large);
  raise(SIGWINCH);
  KeyWaiting();
  EXPECT_NE(Drain().find("PANEL TEXT"), std::string::npos);  // painted again in full
}

TEST_F(TerminalPresenterTest, SuspendedScreenWritesTheDosScreenAsText) {
  SuspendScreen();
  Drain();
  WriteConsoleText("\xC9\xCD\xBB ok\r\n");
  EXPECT_EQ(Drain(), "\u2554\u2550\u2557 ok\r\n");
  ResumeScreen();
  EXPECT_NE(Drain().find("\u2554\u2550\u2557 ok"), std::string::npos);  // repainted from the cells
}

void Resize(int fd, int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(fd, TIOCSWINSZ, &ws);
  raise(SIGWINCH);  // the test is not the terminal's foreground process, so it is not told
}

bool HiddenQuitCalled = false;

// While the screen cannot be seen no key reaches the program; Alt-X still quits.
TEST_F(TerminalPresenterTest, KeysTypedWhileTooSmallAreDroppedButAltXQuits) {
  PutText("PANEL TEXT", 2, 2, 0x07);
  UpdateScreen();
  Drain();
  void (*savedQuit)() = HiddenScreenQuit;
  HiddenScreenQuit = [] { HiddenQuitCalled = true; };
  HiddenQuitCalled = false;
  Resize(master_, 20, 80);
  KeyWaiting();
  Type("\x1bOQ\x1b[1;2P \r\x1b\x64");  // F2, Shift-F1, Space, Enter, Alt-D
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(HiddenQuitCalled);
  Type("\x1bx");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(HiddenQuitCalled);
  HiddenScreenQuit = savedQuit;
  Resize(master_, 24, 80);  // one row short is enough
  KeyWaiting();
  EXPECT_NE(Drain().find("PANEL TEXT"), std::string::npos);
  Type("\x1bOR");
  EXPECT_EQ(ReadKeyCode(), 0x3D00);
  EXPECT_FALSE(KeyWaiting());
}

// The line editor's shapes reach the terminal as DECSCUSR through the description's Ss:
// overwrite an underline, insert a bar, the block a block.
TEST_F(TerminalPresenterTest, CursorShapeFollowsTheScanLines) {
  PlaceCursor(5, 5);
  struct Case {
    void (*Use)();
    const char* Bytes;
  } cases[] = {
      {UseTallCursor, "\x1b[5 q"},
      {UseLineCursor, "\x1b[3 q"},
      {UseBlockCursor, "\x1b[1 q"},
      {UseTallCursor, "\x1b[5 q"},
  };
  for (const Case& c : cases) {
    c.Use();
    UpdateScreen();
    std::string sent = Drain();
    EXPECT_NE(sent.find(c.Bytes), std::string::npos) << sent;
  }
  UpdateScreen();
  EXPECT_EQ(Drain().find(" q"), std::string::npos);  // no change, nothing sent
}

// Descriptions of the database with delays in their strings ($<5> in vt100's cursor address,
// $<2> in its attributes) and without: whatever the terminal, only its sequences and the text
// arrive, in colour and in monochrome, through a child program's screen and back.
TEST_F(TerminalPresenterTest, EveryTermDrawsWithoutItsDelaysShowing) {
  ShutdownScreen();
  Drain();
  for (const char* term : {"vt52", "vt100", "vt102", "vt220", "xterm", "xterm-256color", "linux", "screen",
                           "tmux-256color", "rxvt-unicode", "wsvt25", "ansi", "sun", "Eterm"}) {
    auto presenter = MakeTerminalPresenter(slave_, slave_, term);
    ASSERT_TRUE(presenter) << term;
    InstallPresenter(std::move(presenter));
    InitScreen();
    PutText("bright yellow on blue", 2, 2, 0x1E);
    PutText("underlined", 3, 2, 0x01);
    PutText("reverse", 4, 2, 0x70);
    PutText("blinking", 5, 2, 0x9F);
    DrawFrame(2, 6, 20, 9, 0x1F, 0x1E, " Box ");
    UseTallCursor();
    PlaceCursor(3, 7);
    UpdateScreen();
    std::string sent = Drain();  // as it goes: a full terminal would hold the writer up
    UseLineCursor();
    UpdateScreen();
    SuspendScreen();
    WriteConsoleText("child\r\n");
    sent += Drain();
    ResumeScreen();
    ShutdownScreen();
    sent += Drain();
    EXPECT_NE(sent.find("bright yellow on blue"), std::string::npos) << term;
    EXPECT_NE(sent.find("reverse"), std::string::npos) << term;
    EXPECT_EQ(sent.find("$<"), std::string::npos) << term << ": " << sent;
  }
}

TEST_F(TerminalPresenterTest, ATerminalThatCannotPlaceTheCursorIsRefused) {
  std::string why;
  EXPECT_EQ(MakeTerminalPresenter(slave_, slave_, "dumb", &why), nullptr);
  EXPECT_EQ(why, "it cannot place the cursor");
  EXPECT_EQ(MakeTerminalPresenter(slave_, slave_, "no-such-terminal-here", &why), nullptr);
  EXPECT_EQ(why, "no terminal description for it");
}

// The terminal is asked to report Ctrl-M, Ctrl-H and Ctrl-I apart from Enter, Backspace and Tab
// while the program has the screen, and the request is withdrawn while a child program has it
// and at the end, the kitty flags on the alternate screen they were pushed on. The Linux
// console, which has no such mode, is not asked.
TEST_F(TerminalPresenterTest, TheOneByteCtrlKeysAreAskedForApartWhileTheScreenIsOurs) {
  const std::string on = "\x1b[>4;2m\x1b[>1u", off = "\x1b[<u\x1b[>4m", leave = "\x1b[?1049l";
  ShutdownScreen();
  Drain();
  for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    bool asked = std::string(term) != "linux";
    auto presenter = MakeTerminalPresenter(slave_, slave_, term);
    ASSERT_TRUE(presenter);
    InstallPresenter(std::move(presenter));
    InitScreen();
    UpdateScreen();
    EXPECT_EQ(Drain().find(on) != std::string::npos, asked);
    Type("\x1b[27;5;109~\r\x1b[104;5u\x7f\x1b[105;5u\t");
    for (std::uint16_t want : {0x320D, 0x1C0D, 0x2308, 0x0E08, 0x1709, 0x0F09}) EXPECT_EQ(ReadKeyCode(), want);
    SuspendScreen();
    std::string suspended = Drain();
    EXPECT_EQ(suspended.find(on), std::string::npos);
    if (asked) {
      ASSERT_NE(suspended.find(off), std::string::npos) << suspended;
      ASSERT_NE(suspended.find(leave), std::string::npos) << suspended;
      EXPECT_LT(suspended.find(off), suspended.find(leave));
    } else {
      EXPECT_EQ(suspended.find(off), std::string::npos);
    }
    ResumeScreen();
    std::string resumed = Drain();
    EXPECT_EQ(resumed.find(on) != std::string::npos, asked);
    ShutdownScreen();
    std::string ended = Drain();
    EXPECT_EQ(ended.find(off) != std::string::npos, asked) << ended;
  }
}

// TERM=linux where tmux or screen send F1-F4 as Esc O P..S: function keys, not the keypad.
TEST_F(TerminalPresenterTest, LinuxTermTakesEveryTerminalsFunctionKeys) {
  ShutdownScreen();
  auto presenter = MakeTerminalPresenter(slave_, slave_, "linux");
  ASSERT_TRUE(presenter);
  InstallPresenter(std::move(presenter));
  InitScreen();
  UpdateScreen();
  Drain();
  Type("\x1bOP\x1b[[A\x1bOS\x1b[21~\x1b[1~");
  for (std::uint16_t want : {0x3B00, 0x3B00, 0x3E00, 0x4400, 0x4700}) EXPECT_EQ(ReadKeyCode(), want);
}

}  // namespace
