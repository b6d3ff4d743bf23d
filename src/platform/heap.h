// The emulated DOS heap: one arena the size a 640 KB machine leaves the program after DOS,
// drivers and the program's code. Allocation is first-fit and frees take the size back, as
// the DOS-era GetMem/FreeMem do; adjacent free blocks merge. Every toolkit allocation goes
// through it, so running out of memory happens when it would have happened on the machine.
#pragma once

#include <cstddef>
#include <cstdint>

// Plausible free conventional memory under DOS with a resident mouse driver.
constexpr std::uint32_t DefaultHeapSize = 400u * 1024u;
// Blocks are handed out in 8-byte units; MaxAvail and MemAvail count whole units.
constexpr std::uint32_t HeapGranule = 8;

// Resets the arena to `size` bytes, all free (tests may choose any size). Every earlier
// block becomes invalid. The arena is made at DefaultHeapSize on first use.
void HeapInit(std::uint32_t size = DefaultHeapSize);

// Null when no free block holds `size` bytes; size 0 also gives null.
void* GetMem(std::uint32_t size);
// `size` must be the size given to GetMem for that block; null does nothing.
void FreeMem(void* block, std::uint32_t size);

// A block of one of the large lists: from the arena, or, with onHost, zero-filled from the
// host's memory, where a list sized past what the DOS machine held costs the emulated
// machine nothing. FreeListMem takes back what GetListMem gave, with the same values.
void* GetListMem(std::uint32_t size, bool onHost);
void FreeListMem(void* block, std::uint32_t size, bool onHost);

std::uint32_t MaxAvail();  // largest free block
std::uint32_t MemAvail();  // total free
std::uint32_t HeapSize();  // the arena's size
