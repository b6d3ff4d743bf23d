// DOS errors that never end the program: the critical-error handler, the combined error
// code and the error box, and the DOS and BIOS queries about drives and memory.
//
// Combined error code (16-bit): high byte the critical error since the last TakeErrorCode
// (1-12 as DOS numbers them, 13 for DOS's 0, a write-protected disk; 0 for none), low byte
// the run-time I/O result of the last file operation. Callers also pass the codes below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

constexpr std::uint16_t ErrNotFloppy = 88;
constexpr std::uint16_t ErrDiskFull = 101;
constexpr std::uint16_t ErrInvalidDrive = 102;
constexpr std::uint16_t ErrNoRam = 199;
constexpr std::uint16_t ErrNoResponseFile = 0x9900;
constexpr std::uint8_t CritWriteProtected = 13;  // high byte standing for DOS's number 0

// Conventional memory in KB as the BIOS reports it (ReadMemorySize).
extern std::int32_t MemorySizeK;
// DOS 3.0 or later: a critical error fails the call (earlier DOS ignores it).
extern bool DosVersion3;

// Start-up, before any disk access: reads the DOS version, clears the critical-error state.
// The handler itself is the DOS view's: it records the error and fails the call, never asks.
void InstallCritHandler();

// Reads and clears the I/O result and the critical-error state; 0 when all went well.
std::uint16_t TakeErrorCode();

// The text of the error box for a code (the special codes first, then the high byte).
std::string ErrorMessage(std::uint16_t code);

// Shows " Critical Error " with the message for code and waits for a key. A pending
// write-protect error wins over the code passed. Takes the pending error code.
void ReportError(std::uint16_t code);
// The same with a line of its own below the message ("Drives: C D Z").
void ReportErrorWithNote(std::uint16_t code, std::string_view note);
// The same box with a text of the caller's (a failure that has no DOS code of its own).
void ReportErrorText(std::string_view message);

// The box that shows the message. The DOS layer has no windows: the program installs the
// " Critical Error " box of ui/ as the default before main; without it the message goes nowhere. Tests may put another box in its place; null restores the default.
using ErrorBoxFunc = void (*)(std::string_view message);
void SetDefaultErrorBox(ErrorBoxFunc box);
void SetErrorBox(ErrorBoxFunc box);

// Drive queries. Letters are 'A'..'Z'; DriveSelectable takes 0 = A.
bool IsFixedDisk(char letter);
// The list FillDriveList fills (the settings record's drive list, bound before main by
// app/floor_bindings.cpp); null: a list of the DOS layer's own.
void BindDriveList(PString<26>* list);
void FillDriveList();  // only when the bound list is empty: the fixed disks C..Z
bool DriveSelectable(int drive);
void ReadMemorySize();  // MemorySizeK, then FillDriveList
