// The headless presenter and the scripted keyboard and mouse, for tests.
//
// StartHeadlessScreen runs InitScreen on a presenter without a terminal: the same code paths,
// the cells readable in VideoRam, WaitMs counted instead of slept, the bell counted. Keys are
// queued by the test, as BIOS codes or as the raw bytes a terminal would send (these go
// through the same decoder as the terminal's input).
//
// A read from an empty queue never hangs: it first calls the exhausted-keys hook (which may
// queue more keys); when the queue is still empty it returns Esc (011Bh) and counts the read
// in HeadlessExhaustedReads(). After HeadlessExhaustedLimit such reads in a row the test
// program stops with a message, so a loop that ignores Esc fails instead of hanging.
// KeyWaiting on an empty queue is simply false (so emptying the buffer ends), but a loop that
// polls the mouse and sleeps (50 WaitMs calls with nothing queued) gets the same Esc.
// Script items reach the keyboard one at a time, when the buffer is empty: a Ctrl-Break
// queued after a key is pressed after that key was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Mode 3 colour by default; colour false reports a terminal without colour (mode 7). The
// pretended terminal is cols x rows; ResizeHeadlessTerminal changes it as a window resize does.
void StartHeadlessScreen(bool colour = true, int cols = 80, int rows = 25);
void ResizeHeadlessTerminal(int cols, int rows);

void QueueKey(std::uint16_t code, std::uint8_t shift = 0);
void QueueKeys(std::string_view characters);      // ordinary keys, each with its scan code
void QueueTerminalBytes(std::string_view bytes);  // decoded as terminal input
// Ctrl-Break as the terminal's interrupt key delivers it.
void QueueCtrlBreak();
// The terminal pointer at a cell (absolute, terminal cells) with the buttons held (the mouse
// mask), queued as the motion and press/release reports a terminal sends. As on a terminal, the
// first report after PlaceMousePointer is where the pointer was parked; later ones move it.
void QueueMouse(std::uint8_t column, std::uint8_t row, std::uint16_t buttons);
void SetHeadlessMouse(bool present);

using ExhaustedKeysHook = void (*)();
void SetExhaustedKeysHook(ExhaustedKeysHook hook);  // null: none
constexpr int HeadlessExhaustedLimit = 1000;
int HeadlessExhaustedReads();
std::size_t HeadlessQueuedKeys();

// What the screen shows: row (1-based) as CP437 bytes, or as UTF-8 as a UTF-8 terminal shows it
// (host texts in their own characters).
std::string ScreenRowText(int row);
std::string ScreenRowUtf8(int row);
std::uint8_t ScreenAttrAt(int column, int row);

int HeadlessBellCount();
// How often the DOS screen (the terminal while suspended) was cleared.
int HeadlessConsoleClears();
std::uint32_t HeadlessElapsedMs();  // total of WaitMs
// Text the program wrote to its "DOS screen" while a child program owned the terminal.
const std::string& HeadlessConsoleCapture();
void ClearHeadlessConsoleCapture();
