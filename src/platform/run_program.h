// Running child programs through the command processor, and the small DOS queries that go
// with it: environment values, the millisecond clock, a drive's free space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Least memory that must be free for a child to be started, as on the DOS machine.
constexpr std::uint32_t MinChildMemory = 20000;
// The longest command that reaches the command processor whole ("/C " and it in 127).
constexpr std::size_t CommandLineLimit = 124;

// Records the heap's state at start-up; called once before the first heap allocation.
void InitRunProgram();

// Runs COMSPEC with "/C " and the command (cut so the parameter text is at most 127
// characters), or with no parameters for an empty command (an interactive shell). The
// parameter text reaches the command processor privately, in its environment. 0 when the
// child ran; a positive DOS error when it could not start (2: COMSPEC missing or naming no
// file); -4 when less than 20000 bytes (but more than none) of memory are free for it. The
// child owns the terminal while it runs; the screen cells are not touched.
std::int16_t RunProgram(const std::string& command);
// The same, with the child's exit code (the command processor's, which is that of the command
// it ran) in exitCode when the child ran; untouched otherwise.
std::int16_t RunProgram(const std::string& command, int& exitCode);

// The parameter text RunProgram hands to the command processor.
std::string CommandProcessorParameters(const std::string& command);

// Value of a variable of the DOS environment; the name is upper-cased and compared exactly
// with "=" after it. The name "=" alone gives the program's own path.
std::string GetEnvValue(const std::string& name);

// Time of day in milliseconds since midnight, to 10 ms.
std::uint32_t ClockMs();

// Free space of a drive (0 = default, 1 = A ...); false, values untouched, for an invalid drive.
bool DiskSpace(std::uint8_t drive, std::uint16_t& freeClusters, std::uint16_t& totalClusters,
               std::uint16_t& bytesPerSector, std::uint16_t& sectorsPerCluster);
