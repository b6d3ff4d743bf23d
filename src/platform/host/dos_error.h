// DOS error numbers, the critical-error state and the run-time I/O result.
#pragma once
#include <cstdint>

// DOS error numbers as the DOS calls return them (0 = success).
inline constexpr uint16_t DosOk = 0;
inline constexpr uint16_t DosErrInvalidFunction = 1;
inline constexpr uint16_t DosErrFileNotFound = 2;
inline constexpr uint16_t DosErrPathNotFound = 3;
inline constexpr uint16_t DosErrTooManyOpenFiles = 4;
inline constexpr uint16_t DosErrAccessDenied = 5;
inline constexpr uint16_t DosErrInvalidHandle = 6;
inline constexpr uint16_t DosErrNotEnoughMemory = 8;
inline constexpr uint16_t DosErrInvalidAccess = 12;
inline constexpr uint16_t DosErrInvalidDrive = 15;
inline constexpr uint16_t DosErrCurrentDirectory = 16;
inline constexpr uint16_t DosErrNotSameDevice = 17;
inline constexpr uint16_t DosErrNoMoreFiles = 18;
inline constexpr uint16_t DosErrFileExists = 80;
// A call failed by a critical error returns 150 + the critical-error number, as the
// run-time reports it (150 write-protected disk, 152 drive not ready, 162 general failure).
inline constexpr uint16_t DosErrCriticalBase = 150;
// Run-time I/O result of a short write (the disk is full).
inline constexpr uint16_t DosErrDiskWrite = 101;

// DOS critical-error numbers (what interrupt 24h receives in DI).
inline constexpr uint8_t DosCritWriteProtect = 0;
inline constexpr uint8_t DosCritDriveNotReady = 2;
inline constexpr uint8_t DosCritGeneralFailure = 12;

// What a host errno means to DOS: the error number and, when DOS would raise a critical
// error, its number (critical < 0 when none). Pure: records nothing.
struct DosErrnoMeaning {
  uint16_t Error;
  int Critical;
};
DosErrnoMeaning DosErrnoToDos(int hostErrno);

// Maps a host errno to the DOS error a call returns, recording the critical-error state
// when DOS would have raised one (then the result is 150 + the critical number).
uint16_t DosErrorFromErrno(int hostErrno);

// Critical-error state, as the interrupt 24h handler would leave it.
void DosRaiseCritError(uint8_t number);  // occurred := true, number := number
bool DosTakeCritError(uint8_t& number);  // true when one occurred since the last call; clears
bool DosCritErrorPending();              // peek without clearing

// Run-time I/O result of the last file operation (open, create, read, write, seek, close,
// delete, rename, directory calls): 0 when it succeeded.
void DosSetIoResult(uint16_t result);
uint16_t DosTakeIoResult();  // reads and clears
