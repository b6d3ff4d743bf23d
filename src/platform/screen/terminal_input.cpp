// The terminal's input, read raw and decoded.
#include "platform/screen/terminal_input.h"

#include <cerrno>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/screen/key_codes.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/terminfo.h"

namespace {

// A sequence split over two reads: how long to wait for the rest. An Esc with nothing behind
// it after this long is the Esc key.
constexpr int SequenceGraceMs = 10;

}  // namespace

void TerminalInput::Start(const char* term) {
  // The Linux console's keypad clashes with F1-F4 only in application mode, which only a
  // description with smkx switches on; without one (linux itself) Esc O P is F1 as from
  // tmux or screen, which send it whatever TERM says.
  decoder_.Family = HasCap("smkx") ? FamilyOfTerm(term) : TerminalFamily::Xterm;
  for (std::size_t i = 0; i < TermKeyCapabilityCount(); ++i) {
    const char* bytes = tigetstr(const_cast<char*>(TermKeyCapability(i)));
    if (bytes != nullptr && bytes != reinterpret_cast<const char*>(-1))
      AddTermKey(decoder_, TermKeyCapability(i), bytes);
  }
}

bool TerminalInput::Read(std::vector<InputEvent>& events) {
  if (!ReadAndDecode(events)) return false;
  while (InputHeld(decoder_)) {
    pollfd more{in_, POLLIN, 0};
    if (poll(&more, 1, SequenceGraceMs) > 0) {
      if (!ReadAndDecode(events)) break;
    } else {
      FlushInput(decoder_, events);
    }
  }
  return true;
}

void TerminalInput::PollOnDosScreen(int timeoutMs) {
  termios shell{};
  bool haveShell = tcgetattr(in_, &shell) == 0;
  if (haveShell) {
    termios keys = shell;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    keys.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &keys);
  }
  std::vector<InputEvent> events;
  pollfd fds{in_, POLLIN, 0};
  if (poll(&fds, 1, timeoutMs) > 0 && ReadAndDecode(events)) {
    while (InputHeld(decoder_)) {
      pollfd more{in_, POLLIN, 0};
      if (poll(&more, 1, SequenceGraceMs) <= 0 || !ReadAndDecode(events)) FlushInput(decoder_, events);
    }
  }
  if (haveShell) tcsetattr(in_, TCSANOW, &shell);
  DeliverInput(events);
}

void TerminalInput::Discard() {
  tcflush(in_, TCIFLUSH);
  decoder_.Held.clear();
}

void TerminalInput::HoldBack(std::vector<InputEvent>& events) {
  for (const InputEvent& ev : events) {
    if (ev.What == InputEvent::Key && ev.Code == MakeKeyCode(ScanX, 0) && (ev.Shift & ShiftAlt)) QuitFromHiddenScreen();
  }
  std::erase_if(events, [](const InputEvent& ev) { return ev.What != InputEvent::CtrlBreak; });
}

bool TerminalInput::ReadAndDecode(std::vector<InputEvent>& events) {
  char buf[4096];
  ssize_t n;
  do {
    n = read(in_, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  DecodeInput(decoder_, std::string_view(buf, static_cast<std::size_t>(n)), events);
  return true;
}
