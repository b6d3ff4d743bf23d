// The terminal presenter over ncursesw: curses set up on the terminal and given back on every
// way out, the screen handed to the terminal's output (terminal_output), its input read raw
// and decoded (terminal_input), and the terminal restored from a signal (terminal_signals).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "codepage/cp437.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/presenter.h"
#include "platform/screen/terminal_input.h"
#include "platform/screen/terminal_output.h"
#include "platform/screen/terminal_signals.h"
#include "platform/screen/terminfo.h"

namespace {

// xterm private modes: 1000 reports buttons, 1002 drags, 1003 all motion, and 1006 selects the SGR
// coordinate form. MouseOffBytes resets them in reverse order.
constexpr const char* MouseOnBytes = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* MouseOffBytes = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Ctrl-M and Enter, Ctrl-H and Backspace, Ctrl-I and Tab are one byte each unless the terminal
// is asked to report them apart: xterm's modifyOtherKeys at level 2 (tmux honours it with its
// extended-keys option) and the kitty protocol's disambiguate flag; a terminal without either
// ignores the request. The kitty flags are kept per screen, so they are pushed once the
// alternate screen is up and popped before it goes; "CSI > 4 m" gives modifyOtherKeys back its
// own setting.
constexpr const char* KeysApartOnBytes = "\x1b[>4;2m\x1b[>1u";
constexpr const char* KeysApartOffBytes = "\x1b[<u\x1b[>4m";

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(int in, int out) : in_(in), out_(out), output_(out), input_(in) {}
  ~TerminalPresenter() override {
    Shutdown();
    if (outFile_ != nullptr) std::fclose(outFile_);  // a start that failed half-way
    if (inFile_ != nullptr) std::fclose(inFile_);
  }

  bool Start(const char* term, std::string& refusal) {
    if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0) std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    KeepTerminalModes(in_, out_);
    outFile_ = fdopen(dup(out_), "w");
    inFile_ = fdopen(dup(in_), "r");
    output_.UseCursesStream(outFile_);
    if (outFile_ == nullptr || inFile_ == nullptr) {
      refusal = "its input and output cannot be opened";
      return false;
    }
    if (!TerminalUsable(term, refusal)) return false;
    screen_ = newterm(term, outFile_, inFile_);
    if (screen_ == nullptr) {
      refusal = "no terminal description for it";
      return false;
    }
    set_term(screen_);
    const char* name = term != nullptr ? term : std::getenv("TERM");
    input_.Start(name != nullptr ? name : "");
    // The Linux console has neither mode, and an older one shows such a request as text.
    keysApart_ = FamilyOfTerm(name != nullptr ? name : "") != TerminalFamily::Linux;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);  // application keypad mode: the grey keys send their own sequences
    intrflush(stdscr, FALSE);
    // NO_COLOR set to anything but nothing: no colour at all, as on a monochrome adapter.
    const char* noColour = std::getenv("NO_COLOR");
    bool colour = has_colors() && (noColour == nullptr || *noColour == '\0');
    bool sixteen = false;
    if (colour) {
      start_color();
      sixteen = COLORS >= 16;
    }
    colour_ = colour;
    const char* kmous = tigetstr(const_cast<char*>("kmous"));
    mouseCapable_ = kmous != nullptr && kmous != reinterpret_cast<const char*>(-1) && *kmous != '\0';
    output_.Start(utf8_, colour, sixteen);
    BuildRestoreBytes();
    AppendCap(clearBytes_, "clear");
    if (clearBytes_.empty()) clearBytes_ = "\x1b[H\x1b[2J";
    InstallTerminalSignals();
    erase();
    refresh();
    if (keysApart_) output_.Write(KeysApartOnBytes);
    started_ = true;
    return true;
  }

  bool Colour() const override { return colour_; }
  // The size as of the last resize taken (a resize is taken before each showing and input).
  void Size(int& cols, int& rows) const override {
    cols = COLS;
    rows = LINES;
  }

  void Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) override {
    if (!started_ || suspended_) return;
    output_.Show(cells, cols, rows, cursor);
  }

  void PollInput(int timeoutMs) override {
    if (!started_) return;
    if (suspended_) {
      input_.PollOnDosScreen(timeoutMs);
      return;
    }
    pollfd fds[2] = {{in_, POLLIN, 0}, {ResizeWakeFd(), POLLIN, 0}};
    int n = poll(fds, 2, timeoutMs);
    if (n < 0) return;  // a signal: the caller asks again
    if (fds[1].revents & POLLIN) {
      DrainResizeWake();
      Repaint();
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP))) return;
    std::vector<InputEvent> events;
    if (!input_.Read(events)) {
      ShutdownScreen();  // the terminal has gone
      std::_Exit(1);
    }
    if (output_.LastHidden()) TerminalInput::HoldBack(events);
    DeliverInput(events);
  }

  void DiscardInput() override {
    if (!started_) return;
    input_.Discard();
  }

  void Sleep(std::uint32_t milliseconds) override {
    // Resizes are shown while sleeping; input waits in the terminal until it is read.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsed >= static_cast<long>(milliseconds)) return;
      pollfd wake{ResizeWakeFd(), POLLIN, 0};
      if (poll(&wake, 1, static_cast<int>(milliseconds - elapsed)) > 0) {
        DrainResizeWake();
        Repaint();
      }
    }
  }

  void SleepUntilKey(std::uint32_t milliseconds) override {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (BufferedKeys() == 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsed >= static_cast<long>(milliseconds)) return;
      PollInput(static_cast<int>(milliseconds - elapsed));
    }
  }

  void Bell() override {
    if (suspended_ || !started_) {
      output_.Write("\a");
    } else {
      beep();
    }
  }

  bool MouseReporting(bool on) override {
    if (!mouseCapable_ || !started_) return false;
    if (on != mouseOn_ && !suspended_) {
      output_.Write(on ? MouseOnBytes : MouseOffBytes);
    }
    mouseOn_ = on;
    return true;
  }

  void Suspend() override {
    if (!started_ || suspended_) return;
    if (mouseOn_) output_.Write(MouseOffBytes);
    if (keysApart_) output_.Write(KeysApartOffBytes);  // the child reads the keys as bytes
    curs_set(1);
    endwin();
    output_.RestoreCursorStyle();
    SetChildOwnsTerminal(true);
    suspended_ = true;
  }

  void Resume() override {
    if (!started_ || !suspended_) return;
    SetChildOwnsTerminal(false);
    suspended_ = false;
    reset_prog_mode();
    keypad(stdscr, FALSE);  // leaving full-screen mode turned application keypad mode off
    keypad(stdscr, TRUE);
    clearok(curscr, TRUE);
    if (mouseOn_) output_.Write(MouseOnBytes);
    output_.ForgetShown();
    refresh();
    if (keysApart_) output_.Write(KeysApartOnBytes);
  }

  void ConsoleText(std::string_view text) override {
    // The terminal in its normal mode makes every line feed a new line itself.
    termios modes{};
    bool newlineAddsReturn = tcgetattr(out_, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char ch = text[i];
      auto code = static_cast<std::uint8_t>(ch);
      if (code == 13 && newlineAddsReturn && i + 1 < text.size() && text[i + 1] == '\n') continue;
      if (code == 7 || code == 8 || code == 10 || code == 13 || code == 9)
        out += ch;
      else if (utf8_)
        AppendUtf8(out, Cp437ToUnicode[code]);
      else
        out += code >= 0x20 && code < 0x7F ? ch : '?';
    }
    output_.Write(out);
  }

  void ClearConsole() override {
    if (started_ && suspended_) output_.Write(clearBytes_);
  }

  void Shutdown() override {
    if (!started_) return;
    started_ = false;
    if (!suspended_) {
      if (mouseOn_) output_.Write(MouseOffBytes);
      if (keysApart_) output_.Write(KeysApartOffBytes);
      curs_set(1);
      endwin();
    }
    output_.RestoreCursorStyle();
    RemoveTerminalSignals();
    delscreen(screen_);
    screen_ = nullptr;
    std::fclose(outFile_);
    std::fclose(inFile_);
    outFile_ = inFile_ = nullptr;
    output_.UseCursesStream(nullptr);
  }

 private:
  void Repaint() {
    if (started_ && !suspended_) output_.Repaint();
  }

  // What a fatal signal writes: every mode the screen set, undone.
  void BuildRestoreBytes() {
    std::string bytes = MouseOffBytes;
    if (keysApart_) bytes += KeysApartOffBytes;
    AppendCap(bytes, "rmkx");
    AppendCap(bytes, "sgr0");
    AppendCap(bytes, "cnorm");
    AppendCap(bytes, "rmcup");
    bytes += output_.CursorStyleRestoreBytes();
    SetSignalRestoreBytes(bytes);
  }

  int in_, out_;
  FILE* outFile_ = nullptr;
  FILE* inFile_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool started_ = false, suspended_ = false;
  bool colour_ = false, utf8_ = false;
  bool mouseCapable_ = false, mouseOn_ = false;
  bool keysApart_ = false;  // the terminal is asked to report the one-byte Ctrl keys apart
  std::string clearBytes_;  // the terminal's own clear-screen sequence
  TerminalOutput output_;
  TerminalInput input_;
};

}  // namespace

std::unique_ptr<Presenter> MakeTerminalPresenter(int inputFd, int outputFd, const char* term, std::string* refusal) {
  auto p = std::make_unique<TerminalPresenter>(inputFd, outputFd);
  std::string why;
  if (!p->Start(term, why)) {
    if (refusal != nullptr) *refusal = why;
    return nullptr;
  }
  return p;
}
