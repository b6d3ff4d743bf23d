// The status panel on screen rows 20 to 25 (counts, sizes, tags, free space, the archive
// system, the hot archive) and the " System Memory Summary " window.
#pragma once

#include <cstdint>

extern std::uint64_t LeftTotalBytes;
extern std::uint64_t RightTotalBytes;
// Program size and free memory in KB, taken when the main loop starts.
extern std::uint32_t ProgramSizeK;

// Sets ClusterSize and the active window's total from its first n entries; false when a
// critical error was pending (shown, totals left at 0).
bool ComputeTotalBytes(std::uint16_t count);
void DrawStatusPanel(std::uint32_t taggedCount, std::uint64_t taggedBytes, std::uint32_t entryCount);
// The panel for the active window as the main loop redraws it.
void RedrawStatusPanel();
// Computes the program-size figure (loop entry).
void MeasureProgramMemory();
std::uint32_t FreeMemoryKB();
void ShowMemorySummary();
// Free bytes of a drive (0 = current, 1 = A ...), 0 when unknown.
std::uint32_t DriveFreeBytes(int drive);
