// The plain DOS screen child programs run on: the start-up attribute, the whole screen as the
// text window, its cells saved and cleared, the terminal handed to the child.
#pragma once

#include <cstdint>

// The screen attribute at start: the plain DOS screen while children run, and at exit.
extern std::uint8_t StartupAttr;

// Without heap for the copy of the cells the screen is prepared all the same, and restored
// without them.
struct DosScreenState {
  std::uint8_t* Saved = nullptr;
  std::uint8_t PreviousAttr = 0;
};
void PrepareDosScreen(DosScreenState& state, bool lineCursor = true);
void RestoreDosScreen(DosScreenState& state, bool restoreAttr = false);

// The plain DOS screen for the life of the guard: prepared at construction, restored when it
// goes (an early return included) or at Restore; restoreAttr puts the attribute back too.
class DosScreen {
 public:
  explicit DosScreen(bool lineCursor = true, bool restoreAttr = false) : RestoreAttr(restoreAttr) {
    PrepareDosScreen(State, lineCursor);
  }
  ~DosScreen() { Restore(); }
  DosScreen(const DosScreen&) = delete;
  DosScreen& operator=(const DosScreen&) = delete;
  void Restore() {
    if (Prepared) RestoreDosScreen(State, RestoreAttr);
    Prepared = false;
  }

 private:
  DosScreenState State;
  bool RestoreAttr;
  bool Prepared = true;
};

// Clears the DOS screen between calls: the cells and the terminal the child writes on.
void ClearDosScreen();
