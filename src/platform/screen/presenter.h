// The seam between the screen layer and what shows it: the terminal over ncursesw, or the
// headless presenter of the tests. The modules above never see either.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

struct CursorView {
  int Column;  // 1-based, absolute
  int Row;
  std::uint8_t StartLine;  // bit 5 set: hidden
  std::uint8_t EndLine;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool Colour() const = 0;
  // The size the terminal shows, in cells (its columns and rows).
  virtual void Size(int& cols, int& rows) const = 0;
  // Shows the cells; a presenter sends only what changed since the last call.
  virtual void Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) = 0;
  // Waits up to timeoutMs (negative: until something arrives) for input and hands whatever
  // arrived to the keyboard (DeliverKey, DeliverTerminalBytes) and the mouse driver.
  virtual void PollInput(int timeoutMs) = 0;
  // Drops what has been typed and not yet read (emptying the BIOS buffer). A scripted
  // keyboard keeps its script: those keys are typed later.
  virtual void DiscardInput() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // Sleep that a key ends at once: input is read while waiting (a mouse report is handed on
  // and the wait goes on); returns when the time is up or a key is in the keyboard buffer.
  virtual void SleepUntilKey(std::uint32_t milliseconds) = 0;
  virtual void Bell() = 0;
  // Mouse reporting on or off; true when the terminal reports a mouse.
  virtual bool MouseReporting(bool on) = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Text of the "DOS screen" while suspended (CP437 bytes).
  virtual void ConsoleText(std::string_view text) = 0;
  // Clears the "DOS screen" while suspended, so that no earlier text shows with a child's.
  virtual void ClearConsole() = 0;
  virtual void Shutdown() = 0;
};

// The cursor as the presenter should show it.
CursorView CurrentCursorView();

// Installs the presenter InitScreen will use (the terminal one when none is installed).
void InstallPresenter(std::unique_ptr<Presenter> presenter);
Presenter& ActivePresenter();

// The two presenters. The terminal one is null when the terminal cannot be used (no terminfo
// entry, no cursor addressing, not a terminal), with the reason in refusal; term null means $TERM.
std::unique_ptr<Presenter> MakeTerminalPresenter(int inputFd, int outputFd, const char* term,
                                                 std::string* refusal = nullptr);
std::unique_ptr<Presenter> MakeHeadlessPresenter(bool colour);
