// The program through its launcher on terminals of every size and kind: a terminal too small,
// one row short, the mouse across a child program, frames after a menu, the cursor shape,
// NO_COLOR, and no terminal at all.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "../common/scratch_folder.h"
#include "../common/program_in_tmux.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class ProgramInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-term");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "dest");
    for (int i = 1; i <= 5; ++i)
      std::ofstream(root_ / "src" / ("file" + std::to_string(i) + ".txt")) << "hello " << i << "\n";
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  std::vector<std::string> Env(const std::string& term = "xterm-256color") const {
    return kstr_test::ProgramEnv(root_, {"PAGER=less", "LESS=", "SHELL=/bin/sh"}, term);
  }

  // Started on the two fixture folders; the warning about missing archivers, should the machine
  // have none, goes. The wait ends on the warning, the windows or the too-small message.
  std::unique_ptr<TmuxSession> Launch(int columns = 80, int rows = 25, std::vector<std::string> extraEnv = {},
                                      std::vector<std::string> args = {"C:\\SRC", "C:\\DEST"}) {
    if (!TmuxSession::Available()) return nullptr;
    std::vector<std::string> env = Env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> command = {KSTR_LAUNCHER};
    command.insert(command.end(), args.begin(), args.end());
    return kstr_test::LaunchInTmux(command, env, root_, {"Total Files", "needs a terminal of"}, columns, rows);
  }

  // The program itself, the user's copy the launcher made in the private home.
  fs::path ProgramCopy() const { return root_ / "home" / ".local" / "share" / "kestrelon" / "KSTR.EXE"; }

  int FilesLeft() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(root_ / "src")) n += e.is_regular_file() ? 1 : 0;
    return n;
  }

  // A mouse report as a terminal sends it (SGR form), typed into the pane.
  static void Mouse(TmuxSession& k, const std::string& report) {
    std::string hex = "1b";
    for (char ch : report) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(ch));
      hex += byte;
    }
    std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
    std::istringstream words(hex);
    for (std::string w; words >> w;) args.push_back(w);
    k.Tmux(args);
  }

  fs::path root_;
};

#define LAUNCH(...)             \
  auto k = Launch(__VA_ARGS__); \
  if (!k) GTEST_SKIP() << "tmux is not installed";

// Below 80 x 24 the message is up and no key acts: tagging all and deleting the tagged files,
// typed blind, leave every file where it was. Alt-X still quits and gives the terminal back.
TEST_F(ProgramInTmux, KeysTypedOnATooSmallTerminalDoNothing) {
  LAUNCH(80, 20);
  ASSERT_TRUE(k->WaitFor("needs a terminal of 80 x 24; this one is 80 x 20")) << k->Capture();
  k->SendKeys({"F6", "M-d", "y", "Enter", "Y", "Enter", "Space"});
  ASSERT_TRUE(k->WaitInputRead());  // every key read while the screen is too small
  EXPECT_EQ(FilesLeft(), 5);
  k->Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  ASSERT_TRUE(k->WaitFor("Total Files  =          5")) << k->Capture();
  EXPECT_TRUE(k->WaitFor("Files Tagged =          0")) << k->Capture();
  EXPECT_NE(k->Capture().find("FILE5    TXT"), std::string::npos) << k->Capture();
  EXPECT_EQ(FilesLeft(), 5);
  k->Tmux({"resize-window", "-t", "e2e", "-x", "60", "-y", "25"});
  ASSERT_TRUE(k->WaitFor("this one is 60 x 25")) << k->Capture();
  k->SendKeys({"M-x"});
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
  EXPECT_EQ(k->PaneFormat("#{alternate_on} #{cursor_flag}"), "0 1");
}

// The last row tells the host's own name of the file under the cursor, in its own characters,
// whether the terminal shows video rows 1 to 25 or 2 to 25; the window keeps its 8.3 name.
TEST_F(ProgramInTmux, TheLastRowShowsTheHostNameAt80x24And80x25) {
  const std::string name =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5 notes.txt";
  fs::create_directories(root_ / "names");
  std::ofstream(root_ / "names" / name) << "x";
  for (int rows : {24, 25}) {
    LAUNCH(80, rows, {}, {"C:\\NAMES", "C:\\DEST"});
    ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
    ASSERT_TRUE(k->WaitFor(name)) << rows << " rows:\n" << k->Capture();
    EXPECT_EQ(k->Row(rows).rfind("  " + name, 0), 0u) << rows << " rows:\n" << k->Capture();
    const std::string screen = k->Capture();
    EXPECT_EQ(screen.find("notes.txt"), screen.rfind("notes.txt")) << screen;  // on that row only
    k->SendKeys({"M-x"});
    EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
  }
}

// 80 x 24 shows video rows 2 to 25 while row 1 holds the title, rows 1 to 24 while a menu's help
// line is there, and takes keys throughout.
TEST_F(ProgramInTmux, An80x24TerminalShowsTheScreenWithoutItsTitleRow) {
  LAUNCH(80, 24);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  EXPECT_NE(k->Row(1).find("^H for help"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Row(2).find("C:\\SRC\\*.*"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Row(23).find("File Time"), std::string::npos) << k->Capture();
  EXPECT_EQ(k->Capture().find("Kestrelon Archive Manager"), std::string::npos);
  k->SendKeys({"Space"});
  ASSERT_TRUE(k->WaitFor("Files Tagged =          1")) << k->Capture();
  k->SendKeys({"F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("PACK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  // The options menu writes its help on row 1: rows 1 to 24 now.
  EXPECT_EQ(k->Row(1), "Adds tagged files to a ZIP archive.") << k->Capture();
  EXPECT_NE(k->Row(2).find("^H for help"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape"});
  EXPECT_TRUE(k->WaitForRow(1, "^H for help")) << k->Capture();
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// The left button is Enter: LIST shows the file. The release happens while LIST has the
// terminal and is never reported; back in the program the button is not still held.
TEST_F(ProgramInTmux, AClickOnAFileOpensListOnce) {
  LAUNCH();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  Mouse(*k, "[<0;10;5M");
  ASSERT_TRUE(k->WaitFor("hello 1")) << k->Capture();
  k->SendKeys({"q"});
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  // A key after the return: had the click been taken again, LIST would have it.
  k->SendKeys({"Space"});
  ASSERT_TRUE(k->WaitFor("Files Tagged =          1")) << k->Capture();
  std::string screen = k->Capture();
  EXPECT_EQ(screen.find("hello 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Total Files"), std::string::npos) << screen;
  Mouse(*k, "[<0;10;5m");
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// A click as quick as a finger makes it: the press and the release in one report, between two
// readings of the mouse. It acts, once.
TEST_F(ProgramInTmux, AShortClickActsOnce) {
  LAUNCH();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  Mouse(*k, "[<0;10;5M\x1b[<0;10;5m");
  ASSERT_TRUE(k->WaitFor("hello 1")) << k->Capture();
  k->SendKeys({"q"});
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  Pause(1000);
  std::string screen = k->Capture();
  EXPECT_EQ(screen.find("hello 1"), std::string::npos) << screen;
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// The options menu draws single lines; the contents viewer and the search window made after it
// (with no window switch between, which would select the panel's frames again) keep their
// double horizontal lines.
TEST_F(ProgramInTmux, TheViewerAndTheSearchWindowAfterAMenuHaveDoubleFrames) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP zip is not installed";
  std::string make = "cd '" + (root_ / "src").string() + "' && zip -q PACK.ZIP file1.txt file2.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  LAUNCH();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  auto optionsMenu = [&] {
    k->SendKeys({"Home", "Space", "F1"});
    ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
    k->SendText("NEW");
    k->SendKeys({"Enter"});
    ASSERT_TRUE(k->WaitFor("\u250C\u2500\u2500\u2500\u2500 PKZIP Options")) << k->Capture();
    k->SendKeys({"Escape"});
    ASSERT_TRUE(k->WaitFor("Page 1")) << k->Capture();
  };
  optionsMenu();
  k->SendKeys({"End", "Enter"});  // PACK.ZIP, the left window's last entry
  ASSERT_TRUE(k->WaitFor("C:\\SRC\\PACK.ZIP")) << k->Capture();
  EXPECT_NE(k->Row(3).find("\u2552\u2550"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Row(19).find("\u2558\u2550"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape"});
  optionsMenu();
  k->SendKeys({"F11"});
  ASSERT_TRUE(k->WaitFor("File Search")) << k->Capture();
  EXPECT_NE(k->Row(6).find("\u2552\u2550"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape", "Escape", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// Insert mode a bar, overwrite an underline: the line editor's shapes reach the terminal.
TEST_F(ProgramInTmux, TheCursorShapeFollowsInsertAndOverwrite) {
  LAUNCH();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"Space", "F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  fs::path log = root_ / "pane.out";
  k->Tmux({"pipe-pane", "-t", "e2e", "-O", "cat > '" + log.string() + "'"});
  k->SendKeys({"IC"});
  k->SendKeys({"IC"});
  // Both shapes reach the pipe, in the order of the keys.
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
  do {
    Pause(50);
    out = kstr_test::ReadAll(log);
  } while ((out.find("\x1b[3 q") == std::string::npos || out.find("\x1b[5 q") == std::string::npos) &&
           std::chrono::steady_clock::now() < deadline);
  k->Tmux({"pipe-pane", "-t", "e2e"});
  std::size_t overwrite = out.find("\x1b[3 q"), insert = out.find("\x1b[5 q");
  EXPECT_NE(overwrite, std::string::npos) << out;
  EXPECT_NE(insert, std::string::npos) << out;
  EXPECT_LT(overwrite, insert);
  k->SendKeys({"Escape", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// With tmux passing extended keys, Ctrl-M as a terminal reports it apart from Enter (tmux's own
// CSI u form, and xterm's modifyOtherKeys form) opens the masks; Enter still opens LIST. The
// request to report keys apart is withdrawn while LIST has the terminal, made again after it,
// and withdrawn at the end.
TEST_F(ProgramInTmux, CtrlMOpensTheMasksAndEnterStillOpensList) {
  LAUNCH();
  k->Tmux({"set", "-s", "extended-keys", "on"});
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  auto typed = [&](const std::string& sequence) {  // bytes after an Esc, as the terminal sends them
    std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H", "1b"};
    for (char ch : sequence) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(ch));
      args.push_back(byte);
    }
    k->Tmux(args);
  };
  auto waitGone = [&](const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
    while (k->Capture().find(text) != std::string::npos && std::chrono::steady_clock::now() < deadline) Pause(50);
    return k->Capture().find(text) == std::string::npos;
  };
  for (const char* ctrlM : {"[109;5u", "[27;5;109~"}) {
    SCOPED_TRACE(ctrlM);
    typed(ctrlM);
    ASSERT_TRUE(k->WaitFor("Select/Change Masks")) << k->Capture();
    EXPECT_EQ(k->Capture().find("hello 1"), std::string::npos);
    k->SendKeys({"Escape"});
    ASSERT_TRUE(waitGone("Select/Change Masks")) << k->Capture();
  }
  fs::path log = root_ / "pane.out";
  k->Tmux({"pipe-pane", "-t", "e2e", "-O", "cat > '" + log.string() + "'"});
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("hello 1")) << k->Capture();
  k->SendKeys({"q"});
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"M-x"});
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
  const std::string on = "\x1b[>4;2m\x1b[>1u", off = "\x1b[<u\x1b[>4m";
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
  do {
    Pause(50);
    out = kstr_test::ReadAll(log);
  } while (out.find("SESSION ENDED") == std::string::npos && std::chrono::steady_clock::now() < deadline);
  k->Tmux({"pipe-pane", "-t", "e2e"});
  std::size_t withdrawn = out.find(off), list = out.find("hello 1");
  ASSERT_NE(withdrawn, std::string::npos) << out;
  ASSERT_NE(list, std::string::npos) << out;
  EXPECT_LT(withdrawn, list);
  std::size_t again = out.find(on, list);
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_NE(out.find(off, again), std::string::npos) << out;
}

// A colour in an SGR sequence of a capture: 30-38, 40-48, 90-97, 100-107 (39 and 49 are the
// terminal's own colours).
bool HasColour(const std::string& capture) {
  for (std::size_t at = capture.find("\x1b["); at != std::string::npos; at = capture.find("\x1b[", at + 1)) {
    std::size_t end = capture.find('m', at);
    if (end == std::string::npos) break;
    std::istringstream params(capture.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      int n = p.empty() ? 0 : std::atoi(p.c_str());
      if ((n >= 30 && n <= 48 && n != 39) || (n >= 90 && n <= 107)) return true;  // 39: the default
    }
  }
  return false;
}

// NO_COLOR set to something gives what "M" gives, and no colour at all beside it: the title
// rows, the status panel and every fixed colour come without one. Set empty, it changes nothing.
TEST_F(ProgramInTmux, NoColorStartsMonochromeAsMDoes) {
  auto screen = [&](std::vector<std::string> env, std::vector<std::string> args) {
    auto k = Launch(80, 25, env, args);
    if (!k || !k->WaitFor("Total Files")) return std::string("not started");
    std::string all = k->Capture(true);
    k->SendKeys({"M-x"});
    k->WaitFor("SESSION ENDED 0");
    return all;
  };
  auto panels = [](const std::string& all) { return all.substr(0, all.find("Total Files")); };
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  std::string colour = screen({}, {});
  std::string mono = screen({}, {"M"});
  std::string noColor = screen({"NO_COLOR=1"}, {});
  std::string noColorEmpty = screen({"NO_COLOR="}, {});
  EXPECT_NE(panels(colour), panels(mono));
  EXPECT_TRUE(HasColour(colour));
  EXPECT_NE(noColor.find("File Time"), std::string::npos) << noColor;
  EXPECT_FALSE(HasColour(noColor)) << noColor;
  EXPECT_EQ(panels(noColorEmpty), panels(colour));
}

// Every way out gives the shell its terminal back: the normal screen, the cursor shown, no
// keypad or mouse modes. Alt-X, Alt-X while the terminal is too small, Ctrl-Break where a key
// is read with the break check on (an error box), and the signals of a terminal going away or
// of a stop from outside.
TEST_F(ProgramInTmux, EveryWayOutGivesTheTerminalBack) {
  struct WayOut {
    const char* Name;
    int Rows;
    std::vector<std::string> Before;  // keys, then the text they bring up
    const char* Shown;
    std::vector<std::string> Keys;
    int Signal;  // sent to the program when there are no keys
    const char* Ended;
  };
  const WayOut ways[] = {
      {"Alt-X", 25, {}, "Total Files", {"M-x"}, 0, "SESSION ENDED 0"},
      {"Alt-X on a terminal too small", 20, {}, "needs a terminal of 80 x 24", {"M-x"}, 0, "SESSION ENDED 0"},
      {"Ctrl-Break at an error box", 25, {"F3", "Q"}, "Invalid drive designator.", {"C-c"}, 0, "SESSION ENDED 130"},
      {"hang-up", 25, {}, "Total Files", {}, SIGHUP, "SESSION ENDED"},
      {"terminate", 25, {}, "Total Files", {}, SIGTERM, "SESSION ENDED"},
  };
  const std::string modes =
      "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}";
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.Name);
    auto k = Launch(80, way.Rows);
    if (!k) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(k->WaitFor(way.Rows < 24 ? way.Shown : "Total Files")) << k->Capture();
    EXPECT_EQ(k->PaneFormat(modes), "1 0 1 1 1 1") << "while running";
    k->SendKeys(way.Before);
    ASSERT_TRUE(k->WaitFor(way.Shown)) << k->Capture();
    fs::path log = root_ / "pane.out";
    fs::remove(log);
    k->Tmux({"pipe-pane", "-t", "e2e", "-O", "cat > '" + log.string() + "'"});
    if (way.Keys.empty()) {
      pid_t pid = kstr_test::ProcessRunning(ProgramCopy());
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, way.Signal), 0);
    } else {
      k->SendKeys(way.Keys);
    }
    ASSERT_TRUE(k->WaitFor(way.Ended)) << k->Capture();
    EXPECT_EQ(k->PaneFormat(modes), "0 1 0 0 0 0");
    // The request to report the one-byte Ctrl keys apart is withdrawn too (tmux shows no flag).
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
    do {
      Pause(50);
      out = kstr_test::ReadAll(log);
    } while (out.find("SESSION ENDED") == std::string::npos && std::chrono::steady_clock::now() < deadline);
    k->Tmux({"pipe-pane", "-t", "e2e"});
    EXPECT_NE(out.find("\x1b[<u\x1b[>4m"), std::string::npos) << out;
    // The line discipline echoes again: typed text shows although nothing reads it.
    k->Tmux({"send-keys", "-t", "e2e", "-l", "typed-after-the-end"});
    EXPECT_TRUE(k->WaitFor("typed-after-the-end")) << k->Capture();
  }
}

// The terminal itself going away (its server gone, the pane's terminal closed): the program
// ends instead of waiting on a terminal that is no more.
TEST_F(ProgramInTmux, TheProgramEndsWhenItsTerminalGoesAway) {
  LAUNCH();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  ASSERT_GT(kstr_test::ProcessRunning(ProgramCopy()), 0);
  k->Tmux({"kill-server"});
  auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
  while (kstr_test::ProcessRunning(ProgramCopy()) != 0 && std::chrono::steady_clock::now() < deadline) Pause(50);
  EXPECT_EQ(kstr_test::ProcessRunning(ProgramCopy()), 0);
}

// No terminal: a message and status 1, never an abort. A terminal that cannot place the cursor
// is refused the same way.
TEST(ProgramWithoutATerminal, SaysSoAndEndsWithStatusOne) {
  kstr_test::ScopedScratchFolder scratch("kstr-noterm");
  std::string command = "env";
  for (const std::string& e : kstr_test::PrivateHomeEnv(scratch.Path())) command += " '" + e + "'";
  command += std::string(" '") + KSTR_LAUNCHER + "' </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_NE(out.find("Kestrelon needs a terminal"), std::string::npos) << out;

  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  std::vector<std::string> env = kstr_test::PrivateHomeEnv(scratch.Path());
  env.insert(env.end(), {"TERM=dumb", "LANG=C.UTF-8"});
  TmuxSession k({KSTR_LAUNCHER}, env, scratch.Path().string());
  ASSERT_TRUE(k.WaitFor("SESSION ENDED 1")) << k.Capture();
  EXPECT_NE(k.Capture().find("cannot use this terminal (TERM=dumb): it cannot place the cursor"), std::string::npos)
      << k.Capture();
}

}  // namespace

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Terminal columns of a UTF-8 row of narrow characters.
std::size_t Columns(const std::string& row) {
  std::size_t n = 0;
  for (unsigned char c : row) n += (c & 0xC0) != 0x80;
  return n;
}

// On a larger terminal the windows fill it: pages as long as the windows, the status panel on
// the last rows; a resize to 80 x 25 lays the screen out as ever (once the dialog open through
// it is closed), and back again.
TEST_F(ProgramInTmux, TheWindowsFillTheTerminalAndFollowAResize) {
  fs::create_directories(root_ / "many");
  for (int i = 1; i <= 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    std::ofstream(root_ / "many" / name) << "x";
  }
  LAUNCH(132, 43, {}, {"C:\\MANY", "C:\\DEST"});
  ASSERT_TRUE(k->WaitForRow(38, "Total Files  =         40")) << k->Capture();
  EXPECT_TRUE(k->WaitForRow(37, "Page 1")) << k->Capture();
  EXPECT_NE(k->Row(36).find(" F33.TXT "), std::string::npos) << k->Capture();  // wide enough for host names
  // The right window's frame ends two columns short of the terminal's edge.
  EXPECT_EQ(Trimmed(k->Row(3)).size() - Trimmed(k->Row(3)).rfind("\u2555"), 3u) << k->Capture();
  EXPECT_EQ(Columns(Trimmed(k->Row(3))), 130u) << k->Capture();
  EXPECT_EQ(Columns(Trimmed(k->Row(37))), 130u) << k->Capture();
  k->SendKeys({"PgDn"});
  ASSERT_TRUE(k->WaitForRow(37, "Page 2")) << k->Capture();
  EXPECT_NE(k->Row(4).find(" F34.TXT "), std::string::npos) << k->Capture();

  // Made smaller while the key help is up: its upper-left part shows and Esc closes it.
  k->SendKeys({"C-h"});
  ASSERT_TRUE(k->WaitFor("Command Keys")) << k->Capture();
  k->Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  ASSERT_TRUE(k->WaitForRow(4, "F1  Compress (ARChive)")) << k->Capture();
  k->SendKeys({"Escape"});
  ASSERT_TRUE(k->WaitForRow(20, "Total Files  =         40")) << k->Capture();
  EXPECT_TRUE(k->WaitForRow(19, "Page 3")) << k->Capture();  // entry 34 on the third page of 15
  EXPECT_NE(k->Row(7).find("F34      TXT"), std::string::npos) << k->Capture();
  k->SendKeys({"/"});
  ASSERT_TRUE(k->WaitForRow(21, "Kestrelon Commands")) << k->Capture();
  k->SendKeys({"Escape"});

  k->Tmux({"resize-window", "-t", "e2e", "-x", "132", "-y", "43"});
  ASSERT_TRUE(k->WaitForRow(38, "Total Files  =         40")) << k->Capture();
  EXPECT_TRUE(k->WaitForRow(37, "Page 2")) << k->Capture();
  k->SendKeys({"/"});
  ASSERT_TRUE(k->WaitForRow(39, "Kestrelon Commands")) << k->Capture();
  k->SendKeys({"Escape", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

namespace {

// Where a screen's parts lie on a terminal of the table: an 80 x 24 terminal shows the 80 x 25
// screen without its title row, so every row sits one higher.
struct TermSize {
  int Cols, Rows;
  bool HostNames;  // the windows show host names rather than 8.3 names
};
constexpr TermSize TermSizes[] = {{80, 24, false}, {80, 25, false}, {100, 30, false}, {132, 43, true}, {200, 60, true}};

}  // namespace

// On every size of the table, in one session resized from each to the next: both windows fill
// the terminal with their frames and whole pages, the status panel sits on the last rows, the
// command menu opens on it and the name dialog in its place; wide windows show host names,
// a long one cut with the mark.
TEST_F(ProgramInTmux, EverySizeShowsTheWindowsTheStatusPanelAMenuAndADialogInPlace) {
  fs::create_directories(root_ / "many");
  for (int i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d.TXT", i);
    std::ofstream(root_ / "many" / name) << "x";
  }
  const std::string longName = "A long name of a file that not even the name column of a 200 column window holds.txt";
  std::ofstream(root_ / "many" / longName) << "x";                  // AL... : the first entry
  std::ofstream(root_ / "many" / "Meeting Notes 2026.txt") << "x";  // MEETIN~1.TXT: the second
  LAUNCH(80, 24, {}, {"C:\\MANY", "C:\\MANY"});
  auto waitGone = [&](const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
    while (k->Capture().find(text) != std::string::npos && std::chrono::steady_clock::now() < deadline) Pause(50);
    return k->Capture().find(text) == std::string::npos;
  };
  auto count = [](const std::string& row, const std::string& text) {
    int n = 0;
    for (std::size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1)) ++n;
    return n;
  };
  for (const TermSize& size : TermSizes) {
    SCOPED_TRACE(std::to_string(size.Cols) + " x " + std::to_string(size.Rows));
    if (size.Cols != 80 || size.Rows != 24)
      k->Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(size.Cols), "-y", std::to_string(size.Rows)});
    const int shift = size.Rows == 24 ? 1 : 0, screenRows = std::max(size.Rows, 25);
    const int statusTop = screenRows - 5 - shift, bottom = statusTop - 1, top = 3 - shift, half = size.Cols / 2;
    ASSERT_TRUE(k->WaitForRow(statusTop, "Total Files  =         62")) << k->Capture();
    ASSERT_TRUE(k->WaitForRow(bottom, "Page 1")) << k->Capture();
    // Both windows, frames from the top row to the bottom one, two columns short of each edge.
    for (int row : {top, bottom}) {
      EXPECT_EQ(Columns(Trimmed(k->Row(row))), static_cast<std::size_t>(size.Cols - 2)) << k->Capture();
      EXPECT_EQ(count(k->Row(row), row == top ? "\u2555" : "\u255B"), 2) << k->Capture();
    }
    // The last line of each page: the window's page is as long as it is.
    const char* last = size.HostNames ? " N%02d.TXT " : " N%02d      TXT ";
    char lastName[24];
    std::snprintf(lastName, sizeof lastName, last, screenRows - 10 - 2);
    EXPECT_EQ(count(k->Row(bottom - 1), lastName), 2) << k->Capture();
    EXPECT_EQ(k->Row(statusTop + 2).find("Slash (/ or \\) key for menu"), static_cast<std::size_t>(half + 2))
        << k->Capture();
    // The second entry by its host name where the window is wide, else by its 8.3 name.
    EXPECT_EQ(count(k->Row(top + 2), size.HostNames ? " Meeting Notes 2026.txt " : " MEETIN~1 TXT "), 2)
        << k->Capture();
    k->SendKeys({"/"});
    ASSERT_TRUE(k->WaitForRow(statusTop + 1, "Kestrelon Commands")) << k->Capture();
    k->SendKeys({"Escape"});
    ASSERT_TRUE(waitGone("Kestrelon Commands")) << k->Capture();
    k->SendKeys({"F1"});
    ASSERT_TRUE(k->WaitForRow(16 - shift, "Name Archive File")) << k->Capture();
    const std::string dialogTop = k->Row(16 - shift);  // its corner in column 8, as on 80 x 25
    EXPECT_EQ(Columns(dialogTop.substr(0, dialogTop.find("\u2552"))), 7u) << k->Capture();
    k->SendKeys({"Escape"});
    ASSERT_TRUE(waitGone("Name Archive File")) << k->Capture();
  }
  // The long name fills the widest window's name column, cut with the mark.
  const std::string cut = longName.substr(0, 71) + "\u00BB 01/";
  EXPECT_EQ(count(k->Row(4), cut), 2) << k->Capture();
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}
