// The terminal given back from a signal handler, and resizes taken from SIGWINCH.
#include "platform/screen/terminal_signals.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/held_files.h"

namespace {

// What a signal handler may touch: plain data only.
int SignalOutFd = -1;
int SignalInFd = -1;
termios SignalTermios{};
bool SignalTermiosValid = false;
char SignalRestoreBytes[256] = {};
std::size_t SignalRestoreLength = 0;
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t ChildOwnsTerminal = 0;

constexpr int FatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction SavedActions[sizeof FatalSignals / sizeof FatalSignals[0]];
struct sigaction SavedWinch;

// Runs for each signal in FatalSignals. The undo bytes go out before the kept modes are set, and
// both steps are skipped when nothing was kept, so a signal that arrives early still ends the
// program.
void RestoreFromSignal(int sig) {
  if ((sig == SIGINT || sig == SIGQUIT) && ChildOwnsTerminal) return;  // the child's to act on
  RemoveHeldFiles();  // a hang-up leaves none of the program's own files behind
  if (SignalOutFd >= 0 && SignalRestoreLength > 0) {
    ssize_t ignored = write(SignalOutFd, SignalRestoreBytes, SignalRestoreLength);
    (void)ignored;
  }
  if (SignalTermiosValid) tcsetattr(SignalInFd, TCSANOW, &SignalTermios);
  // The signal is blocked while its own handler runs, so the raised one is delivered on return,
  // with the default action now in place. The parent then sees the program ended by that signal
  // and not by an ordinary exit.
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnWinch(int) {
  Resized = 1;
  if (WakePipe[1] >= 0) {
    // The pipe does not block, so a full one makes this write fail at once instead of hanging the
    // handler. The lost byte does not matter, as a full pipe is readable already.
    char b = 1;
    ssize_t ignored = write(WakePipe[1], &b, 1);
    (void)ignored;
  }
}

}  // namespace

void KeepTerminalModes(int inFd, int outFd) {
  SignalTermiosValid = tcgetattr(inFd, &SignalTermios) == 0;
  SignalInFd = inFd;
  SignalOutFd = outFd;
}

void SetSignalRestoreBytes(std::string_view bytes) {
  SignalRestoreLength = std::min(bytes.size(), sizeof SignalRestoreBytes);
  std::memcpy(SignalRestoreBytes, bytes.data(), SignalRestoreLength);
}

void InstallTerminalSignals() {
  // The pipe is made once and outlives RemoveTerminalSignals, so a later install uses the same
  // descriptors.
  if (WakePipe[0] < 0 && pipe(WakePipe) == 0) {
    for (int fd : WakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction sa {};
  sa.sa_handler = RestoreFromSignal;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
    sigaction(FatalSignals[i], &sa, &SavedActions[i]);
  struct sigaction winch {};
  winch.sa_handler = OnWinch;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &SavedWinch);
}

void RemoveTerminalSignals() {
  for (std::size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
    sigaction(FatalSignals[i], &SavedActions[i], nullptr);
  sigaction(SIGWINCH, &SavedWinch, nullptr);
  SignalRestoreLength = 0;
  ChildOwnsTerminal = 0;
}

void SetChildOwnsTerminal(bool owns) { ChildOwnsTerminal = owns ? 1 : 0; }

bool TakeResizeSignal() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

int ResizeWakeFd() { return WakePipe[0]; }

void DrainResizeWake() {
  // With more than 64 bytes waiting, the rest keeps the descriptor readable and the next poll
  // wakes again.
  char drain[64];
  ssize_t ignored = read(WakePipe[0], drain, sizeof drain);
  (void)ignored;
}
