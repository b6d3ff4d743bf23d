// The printer channel: DOS device "LPT1" (also "PRN") bound to a host destination.
// KSTRLPT1 names it: a file to append to, or "|command args" to pipe into (for example
// "|lpr -P office"); the command is split on blanks and run directly, never by a shell.
// Without KSTRLPT1 the printout goes to $XDG_STATE_HOME/kestrelon/lpt1.txt (default
// ~/.local/state/kestrelon/lpt1.txt), made with its folder
// when first written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// BIOS printer status bits (INT 17h): 90h is "not busy, selected", the only ready state.
constexpr uint8_t PrinterReady = 0x90;
constexpr uint8_t PrinterIoError = 0x08;
constexpr uint8_t PrinterOffline = 0x30;  // out of paper and not selected: no such printer program

// Reads KSTRLPT1 and binds the channel; nothing is created or started until the first write.
void OpenPrinterChannel();
// Flushes and ends the destination (waits for a pipe's program to finish).
void ClosePrinterChannel();

// The BIOS status of printer 0: PrinterReady when the destination can be written.
uint8_t PrinterStatus();

// Sends bytes to the channel, opening the destination at the first write. False on failure.
bool PrinterWrite(const void* data, size_t size);
// The text and CR LF, as every printed line ends.
bool PrinterWriteLine(std::string_view text);

// "LPT1", "LPT1:", "PRN" in any case.
bool IsPrinterDevice(std::string_view dosName);
// The host destination, for messages: a file path or "|command".
std::string PrinterDestination();
