// Which presenter shows the screen, and handing the terminal to a child program and back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/screen/mouse_driver.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

namespace {

std::unique_ptr<Presenter> Current;
bool Suspended = false;
bool ExitHookInstalled = false;

void ShutdownAtExit() { ShutdownScreen(); }

}  // namespace

void InstallPresenter(std::unique_ptr<Presenter> presenter) {
  if (Current) Current->Shutdown();
  Current = std::move(presenter);
  Suspended = false;
  if (!ExitHookInstalled) {
    std::atexit(ShutdownAtExit);  // the terminal comes back on every way out
    ExitHookInstalled = true;
  }
}

Presenter& ActivePresenter() {
  if (!Current) {
    // The program proper always has a terminal; the headless presenter is installed by tests
    // only. Without one (piped, run from a script) it says so and ends, never half-running.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      std::fprintf(stderr, "Kestrelon needs a terminal: its standard input and output must be a terminal.\n");
      std::exit(1);
    }
    std::string refusal;
    std::unique_ptr<Presenter> p = MakeTerminalPresenter(STDIN_FILENO, STDOUT_FILENO, nullptr, &refusal);
    if (!p) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr, "Kestrelon cannot use this terminal (TERM=%s): %s.\n", term != nullptr ? term : "",
                   refusal.c_str());
      std::exit(1);
    }
    InstallPresenter(std::move(p));
  }
  return *Current;
}

void UpdateScreen() {
  if (Suspended) return;
  ActivePresenter().Show(VideoRam, ScreenCols, ScreenRows, CurrentCursorView());
}

void SuspendScreen() {
  if (Suspended) return;
  UpdateScreen();
  ActivePresenter().Suspend();
  // The child starts on a clean DOS screen: nothing from before the program or from an
  // earlier child shows above its output.
  ActivePresenter().ClearConsole();
  Suspended = true;
}

void ClearConsoleScreen() {
  if (Suspended) ActivePresenter().ClearConsole();
}

void ResumeScreen() {
  if (!Suspended) return;
  Suspended = false;
  ActivePresenter().Resume();
  MouseReportingResumed();
  UpdateScreen();
}

bool ScreenSuspended() { return Suspended; }

void ShutdownScreen() {
  if (Current) Current->Shutdown();
}
