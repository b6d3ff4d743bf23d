// DOS packed date-time (local time), and the time of day.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

struct DosDateTime {
  int Year;   // 1980 ... 2107
  int Month;  // 1 ... 12
  int Day;    // 1 ... 31
  int Hour;
  int Minute;
  int Second;  // even: DOS keeps two-second steps
};

// Packed form: date in the high word ((year-1980)<<9 | month<<5 | day), time in the low word
// (hour<<11 | minute<<5 | second/2). Years outside 1980 ... 2107 are clamped to the ends.
uint32_t DosPackDateTime(const DosDateTime& dt);
DosDateTime DosUnpackDateTime(uint32_t packed);

// Host time to packed local DOS date-time, clamped to 1980-01-01 00:00:00 ... 2107-12-31 23:59:58.
uint32_t DosTimeFromHost(time_t t);
time_t HostTimeFromDos(uint32_t packed);

// Date-time of an open file (DOS function 57h): 0 or 6.
uint16_t DosGetFileTime(uint16_t handle, uint32_t& packed);
uint16_t DosSetFileTime(uint16_t handle, uint32_t packed);
// The same by DOS path: 0, 2, 3, 5, 15.
uint16_t DosGetPathTime(const std::string& dosPath, uint32_t& packed);
uint16_t DosSetPathTime(const std::string& dosPath, uint32_t packed);

// DOS time of day (function 2Ch).
void DosGetTime(int& hour, int& minute, int& second, int& hundredths);
