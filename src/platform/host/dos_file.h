// File handles, and the file and directory calls, with DOS meaning and DOS errors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Open modes (low bits of AL in DOS function 3Dh); the sharing bits are ignored.
inline constexpr uint8_t DosOpenRead = 0;
inline constexpr uint8_t DosOpenWrite = 1;
inline constexpr uint8_t DosOpenReadWrite = 2;

// Seek origins (DOS function 42h).
inline constexpr uint8_t DosSeekSet = 0;
inline constexpr uint8_t DosSeekCur = 1;
inline constexpr uint8_t DosSeekEnd = 2;

// Each call returns 0 or a DOS error and sets the run-time I/O result to the same.
uint16_t DosOpen(const std::string& dosPath, uint8_t mode, uint16_t& handle);    // 2 3 4 5 12 15
uint16_t DosCreate(const std::string& dosPath, uint8_t attr, uint16_t& handle);  // truncates; 3 4 5 15
uint16_t DosRead(uint16_t handle, void* buf, size_t count, size_t& done);        // 5 6
// A full disk gives the short write DOS gives: result 0, done < count, and the run-time
// I/O result 101 (disk write error); DosWriteWasShort tells the caller the same.
uint16_t DosWrite(uint16_t handle, const void* buf, size_t count, size_t& done);  // 5 6
bool DosWriteWasShort();  // the last DosWrite wrote less than asked
uint16_t DosSeek(uint16_t handle, int64_t offset, uint8_t origin, int64_t& position);  // 1 6
uint16_t DosClose(uint16_t handle);                                                    // 6
uint16_t DosDelete(const std::string& dosPath);                                        // 2 3 5 (read-only or a folder)
// The new name must not exist (5); across drives 17.
uint16_t DosRename(const std::string& oldPath, const std::string& newPath);  // 2 3 5 17
uint16_t DosMkDir(const std::string& dosPath);                               // 3 5 (exists)
// 5 when not empty or a root, 16 when it is the current directory of its drive; 3 missing.
uint16_t DosRmDir(const std::string& dosPath);

// Host file descriptor behind a DOS handle (the handle itself); -1 when not open.
int DosHandleFd(uint16_t handle);
