// The screen layer in a real terminal: the demo program runs in a private tmux server; what it
// draws is read back with capture-pane (-e for colours) and keys are typed with send-keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "../common/tmux_session.h"

namespace {

// The demo in the shared terminal fixture, under the terminal kind and locale given; its
// session's name is "e2e".
class TmuxScreen : public TmuxSession {
 public:
  TmuxScreen(const std::string& term, const std::string& args, const std::string& locale = "C.UTF-8")
      : TmuxSession(DemoCommand(args), {"TERM=" + term, "LANG=" + locale, "LC_ALL=" + locale}, ".") {}

  // Keys and send-keys flags, separated by blanks, as one send-keys call.
  void Press(const std::string& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "e2e"};
    std::istringstream words(keys);
    for (std::string word; words >> word;) args.push_back(word);
    Tmux(args);
  }
  std::string Line(int row) const { return Row(row); }  // 1-based
  // tmux's view of the terminal modes the program left, e.g. "#{alternate_on}".
  std::string Mode(const std::string& format) const { return PaneFormat(format); }

 private:
  static std::vector<std::string> DemoCommand(const std::string& args) {
    std::vector<std::string> command = {SCREEN_DEMO};
    if (!args.empty()) command.push_back(args);
    return command;
  }
};

class ScreenInTmux : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ScreenInTmux, FramedWindowArrivesAsBoxDrawingCharacters) {
  TmuxScreen tmux(GetParam(), "");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  std::string line;
  for (int i = 0; i < 14; ++i) line += "\u2550";
  EXPECT_EQ(tmux.Line(2).rfind(" \u2552" + line + " Colours " + line, 0), 0u) << tmux.Line(2);
  EXPECT_NE(tmux.Line(3).find("\u2502 bright yellow on blue"), std::string::npos);
  EXPECT_EQ(tmux.Line(8).rfind(" \u2558" + line + line, 0), 0u) << tmux.Line(8);
  EXPECT_NE(tmux.Line(8).find("\u2550\u255B"), std::string::npos);
  // Single and double lines, the shades, the full block and the diamond of code 4.
  EXPECT_EQ(tmux.Line(10),
            " \u250C\u2500\u2510\u2514\u2518\u2502\u2554\u2550\u2557\u255A\u255D\u2551\u2591\u2592\u2593\u2588\u2666");
}

TEST_P(ScreenInTmux, KeysDecodeToTheirBiosCodes) {
  TmuxScreen tmux(GetParam(), "");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  struct Case {
    const char* key;
    const char* shown;
  } cases[] = {
      {"F1", "KEY 3B00 SHIFT 00"},     {"C-F1", "KEY 5E00 SHIFT 04"},   {"M-x", "KEY 2D00 SHIFT 08"},
      {"Home", "KEY 4700 SHIFT 00"},   {"KP+", "KEY 4E2B SHIFT 00"},    {"End", "KEY 4F00 SHIFT 00"},
      {"C-Left", "KEY 7300 SHIFT 04"}, {"Escape", "KEY 011B SHIFT 00"}, {"C-e", "KEY 1205 SHIFT 04"},
      {"F12", "KEY 8600 SHIFT 00"},    {"KP*", "KEY 372A SHIFT 00"},    {"KP-", "KEY 4A2D SHIFT 00"},
      {"M-1", "KEY 7800 SHIFT 08"},    {"BSpace", "KEY 0E08 SHIFT 00"}, {"C-s", "KEY 1F13 SHIFT 04"},
      {"C-z", "KEY 2C1A SHIFT 04"},  // no flow control, no job control
      {"C-c", "KEY 0000 SHIFT 04"},  // the interrupt key is Ctrl-Break
  };
  int count = 0;
  for (const Case& c : cases) {
    tmux.Press(c.key);
    std::string want = std::string(c.shown) + " COUNT " + std::to_string(++count);
    tmux.WaitFor(want);
    EXPECT_EQ(tmux.Line(14), " " + want) << c.key;  // capture-pane drops trailing blanks
  }
}

TEST_P(ScreenInTmux, PopupMenuRunsOnTheTerminal) {
  TmuxScreen tmux(GetParam(), "menu");
  ASSERT_TRUE(tmux.WaitFor(" Menu ")) << tmux.Capture();
  EXPECT_NE(tmux.Line(4).find("\u2502  Second  \u2502"), std::string::npos) << tmux.Capture();
  tmux.Press("Down Enter");
  EXPECT_TRUE(tmux.WaitFor("CHOSE 102 BY 13")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find(" Menu "), std::string::npos);  // the menu put the screen back
}

TEST_P(ScreenInTmux, TooSmallTerminalShowsAMessageUntilItIsLargeEnough) {
  TmuxScreen tmux(GetParam(), "");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  tmux.Tmux({"resize-window", "-t", "e2e", "-x", "70", "-y", "20"});
  EXPECT_TRUE(tmux.WaitFor("needs a terminal of 80 x 24; this one is 70 x 20")) << tmux.Capture();
  tmux.Press("F2");  // no key acts while the screen cannot be seen
  ASSERT_TRUE(tmux.WaitInputRead());
  tmux.Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  EXPECT_TRUE(tmux.WaitFor("bright yellow on blue")) << tmux.Capture();
  tmux.Press("F3");
  EXPECT_TRUE(tmux.WaitFor("KEY 3D00 SHIFT 00 COUNT 1")) << tmux.Capture();  // F2 was dropped
  EXPECT_NE(tmux.Line(3).find("bright yellow on blue"), std::string::npos) << tmux.Capture();
}

TEST_P(ScreenInTmux, ChildProgramGetsThePlainTerminalAndTheScreenComesBack) {
  TmuxScreen tmux(GetParam(), "");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  tmux.Press("s");
  ASSERT_TRUE(tmux.WaitFor("Press a key")) << tmux.Capture();
  std::string dos = tmux.Capture();
  EXPECT_NE(dos.find("DOS screen text\nchild says hello\nPress a key"), std::string::npos) << dos;
  EXPECT_EQ(dos.find("Colours"), std::string::npos) << dos;  // full-screen mode was left
  const std::string modes = "#{alternate_on} #{keypad_flag} #{mouse_any_flag}";
  EXPECT_EQ(tmux.Mode(modes), "0 0 0");
  tmux.Press("F3");
  EXPECT_TRUE(tmux.WaitFor("BACK WITH 3D00")) << tmux.Capture();
  EXPECT_NE(tmux.Line(2).find(" Colours "), std::string::npos) << tmux.Capture();  // repainted
  EXPECT_NE(tmux.Line(10).find("\u2554\u2550\u2557"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Mode(modes), "1 1 1");
  tmux.Press("KP+");
  EXPECT_TRUE(tmux.WaitFor("KEY 4E2B SHIFT 00 COUNT 2")) << tmux.Line(14);  // s was key 1
}

TEST_P(ScreenInTmux, TheTerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* how;
  } cases[] = {{"q"}, {"TERM"}, {"HUP"}, {"INT"}};
  const std::string modes =
      "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}";
  for (const Case& c : cases) {
    TmuxScreen tmux(GetParam(), "");
    ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
    EXPECT_EQ(tmux.Mode(modes), "1 0 1 1 1 1") << "while running";
    if (std::string(c.how) == "q") {
      tmux.Press("q");
    } else {
      std::string pidLine = tmux.Line(20);
      int pid = std::atoi(pidLine.c_str() + pidLine.find("PID ") + 4);
      ASSERT_GT(pid, 1) << pidLine;
      kill(pid, c.how == std::string("TERM") ? SIGTERM : c.how == std::string("HUP") ? SIGHUP : SIGINT);
    }
    ASSERT_TRUE(tmux.WaitFor("SESSION ENDED")) << c.how;
    EXPECT_EQ(tmux.Mode(modes), "0 1 0 0 0 0") << c.how;
  }
}

TEST(ScreenInTmuxPlain, WithoutUtf8OrColourLinesComeFromTheLineDrawingSet) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxScreen tmux("vt100", "", "C");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  // capture-pane shows line-drawing cells by their VT100 letters: l q k corners and lines, x
  // vertical; double lines become single ones, shades the checkerboard a, the diamond `.
  EXPECT_EQ(tmux.Line(2).rfind(" lqqqqqqqqqqqqqq Colours qqqqqqqqqqqqqqk", 0), 0u) << tmux.Capture();
  EXPECT_EQ(tmux.Line(10).rfind(" lqkmjxlqkmjxaaa", 0), 0u) << tmux.Line(10);
  EXPECT_NE(tmux.Line(10).find('`'), std::string::npos) << tmux.Line(10);
  std::string c = tmux.Capture(true);
  EXPECT_NE(c.find("\x1b[7mblack on grey"), std::string::npos) << c;  // no colours: reverse video
  tmux.Press("Home");
  EXPECT_TRUE(tmux.WaitFor("KEY 4700 SHIFT 00 COUNT 1")) << tmux.Capture();
}

// The terminal's mouse reports, typed into the pane as the bytes a terminal sends (tmux itself
// only reports a real mouse): the pointer moves from where it was parked by as much as the
// terminal pointer moved after parking.
TEST_P(ScreenInTmux, MouseMotionIsMeasuredFromTheParkingPlace) {
  TmuxScreen tmux(GetParam(), "");
  ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << tmux.Capture();
  tmux.Press("m");
  ASSERT_TRUE(tmux.WaitFor("MOUSE PARKED")) << tmux.Capture();
  auto sgr = [&](const std::string& report) {
    std::string hex = "1b";
    for (char ch : report) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(ch));
      hex += byte;
    }
    tmux.Press("-H " + hex);
  };
  sgr("[<35;10;5M");  // the terminal pointer, first seen: the parking place
  sgr("[<35;13;8M");  // three cells right, three down
  sgr("[<0;13;8M");   // left button
  EXPECT_TRUE(tmux.WaitFor("MOUSE 43 15 BUTTONS 1")) << tmux.Line(22);
  sgr("[<0;13;8m");
}

INSTANTIATE_TEST_SUITE_P(Terms, ScreenInTmux, ::testing::Values("tmux-256color", "screen"), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

// F1 to F10 under the TERMs users run in tmux, TERM=linux among them (tmux sends Esc O P for F1
// whatever the description inside says).
TEST(ScreenInTmuxTerms, FunctionKeysUnderEveryTerm) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"linux", "screen", "xterm-256color"}) {
    TmuxScreen tmux(term, "");
    ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << term << "\n" << tmux.Capture();
    for (int f = 1; f <= 10; ++f) {
      tmux.Press("F" + std::to_string(f));
      char want[64];
      std::snprintf(want, sizeof want, "KEY %02X00 SHIFT 00 COUNT %d", 0x3A + f, f);
      EXPECT_TRUE(tmux.WaitFor(want)) << term << " F" << f << ": " << tmux.Line(14);
    }
  }
}

// What each description sends reaches the pane as the screen and nothing else: no delay of the
// description ($<5>) shows as text among the cells.
TEST(ScreenInTmuxTerms, EveryTermDrawsWithoutStrayBytes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"vt100", "vt102", "vt220", "xterm", "linux", "screen", "tmux-256color"}) {
    TmuxScreen tmux(term, "");
    ASSERT_TRUE(tmux.WaitFor("Keys: q ends")) << term << "\n" << tmux.Capture();
    std::string shown = tmux.Capture();
    EXPECT_NE(shown.find("bright yellow on blue"), std::string::npos) << term << "\n" << shown;
    EXPECT_EQ(shown.find("$<"), std::string::npos) << term << "\n" << shown;
  }
}

// Colours as escape sequences: 16 colours where the terminal has them, bold for bright otherwise.
TEST(ScreenInTmuxColours, AttributesArriveAsPcColours) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  {
    TmuxScreen tmux("tmux-256color", "");
    ASSERT_TRUE(tmux.WaitFor("Keys: q ends"));
    std::string c = tmux.Capture(true);
    EXPECT_NE(c.find("\x1b[93m\x1b[44mbright yellow on blue"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[97m\x1b[41mwhite on red"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[92mlight green on black"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[30m\x1b[47mblack on grey"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[97m\x1b[104mblink bit"), std::string::npos) << c;  // bright background
  }
  {
    TmuxScreen tmux("screen", "");  // eight colours
    ASSERT_TRUE(tmux.WaitFor("Keys: q ends"));
    std::string c = tmux.Capture(true);
    EXPECT_NE(c.find("\x1b[1m\x1b[33m\x1b[44mbright yellow on blue"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[30m\x1b[47mblack on grey"), std::string::npos) << c;
  }
}

}  // namespace
