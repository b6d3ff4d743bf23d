// A small program for the terminal test: a framed window, text in several colours, the box and
// block characters, and a line showing the BIOS form of every key read. With "menu", a pop-up
// menu runs first and the chosen item's key is shown. The s key runs a child program on the
// plain DOS screen; m parks the mouse pointer and shows where it is when a button is pressed.
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/heap.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/menus.h"
#include "ui/mouse.h"

namespace {

void DrawDemo() {
  CurrentAttr = 0x07;
  ClearWindow();
  DrawFrame(2, 2, 40, 8, 0x1F, 0x1E, " Colours ");
  PutText("bright yellow on blue", 3, 4, 0x1E);
  PutText("white on red", 4, 4, 0x4F);
  PutText("light green on black", 5, 4, 0x0A);
  PutText("black on grey", 6, 4, 0x70);
  PutText("blink bit: on bright blue", 7, 4, 0x9F);
  PutText("\xDA\xC4\xBF\xC0\xD9\xB3\xC9\xCD\xBB\xC8\xBC\xBA\xB0\xB1\xB2\xDB\x04", 10, 2, 0x07);
  PutText("Keys: q ends", 12, 2, 0x07);
  char pid[32];
  std::snprintf(pid, sizeof pid, "PID %d", static_cast<int>(getpid()));
  PutText(pid, 20, 2, 0x07);
  UseNoCursor();
}

void ShowKey(std::uint16_t scan, std::uint16_t ch, std::uint16_t shift, int count) {
  char line[80];
  std::snprintf(line, sizeof line, "KEY %02X%02X SHIFT %02X COUNT %d   ", scan, ch, shift & 0x0C, count);
  PutText(line, 14, 2, 0x07);
}

void RunDemoMenu() {
  InitMenus();
  PopupMenu* menu = NewMenu(MakeKeySet({}), nullptr);
  MenuColours colours{0x1F, 0x1E, 0x17, 0x71, 0x1C, 0x70};
  AddMenuBox(45, 2, 0, MenuVertical, DefaultFrameSet, colours, " Menu ");
  AddMenuItem(" First  ", 1, 2, 101, "");
  AddMenuItem(" Second ", 2, 2, 102, "");
  AddMenuItem(" Third  ", 3, 2, 103, "");
  EndMenuBox();
  ResetMenu(menu);
  std::uint8_t keyCode = 0;
  std::int32_t chosen = RunMenu(menu, keyCode);
  EraseMenu(menu, true);
  DisposeMenu(menu);
  char line[40];
  std::snprintf(line, sizeof line, "CHOSE %d BY %d", static_cast<int>(chosen), keyCode);
  PutText(line, 16, 2, 0x07);
}

// As the archive runners do: the plain DOS screen for a child program, then back.
void RunChild() {
  std::uint8_t* saved = nullptr;
  if (!SaveRect(1, 1, 80, 25, true, saved)) return;
  SuspendScreen();
  WriteConsoleLine("DOS screen text");
  char echo[] = "/bin/echo", text[] = "child says hello";
  char* args[] = {echo, text, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, echo, nullptr, nullptr, args, environ) == 0) waitpid(pid, nullptr, 0);
  WriteConsoleText("Press a key");
  std::uint16_t code = ReadKeyCode();
  ResumeScreen();
  RestoreRect(1, 1, 80, 25, true, saved);
  char line[40];
  std::snprintf(line, sizeof line, "BACK WITH %04X", code);
  PutText(line, 18, 2, 0x07);
}

// The main loop's way with the mouse: park the pointer, then read until a button is down.
void WatchMouse() {
  PutText(MouseAvailable ? "MOUSE PARKED" : "NO MOUSE", 22, 2, 0x07);
  if (!MouseAvailable) return;
  PlaceMousePointer(40, 12);
  SetMouseSpeed(24, 8);
  std::uint8_t column = 0, row = 0;
  std::uint16_t buttons = 0;
  while ((buttons = ReadMouse(column, row)) == 0) {}
  char line[48];
  std::snprintf(line, sizeof line, "MOUSE %d %d BUTTONS %d  ", column, row, buttons);
  PutText(line, 22, 2, 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  HeapInit();
  InitScreen();
  DrawDemo();
  InitMouse();
  if (argc > 1 && std::strcmp(argv[1], "menu") == 0) RunDemoMenu();
  for (int count = 1;; ++count) {
    std::uint16_t scan = 0, ch = 0, shift = 0;
    ReadKeyWithShift(scan, ch, shift);
    if (ch == 'q') break;
    if (ch == 'm') {
      WatchMouse();
      continue;
    }
    if (ch == 's') {
      RunChild();
      continue;
    }
    ShowKey(scan, ch, shift, count);
  }
  RestoreMouseDriverState();
  ShutdownScreen();
  return 0;
}
