// The emulated DOS heap arena.
#include "platform/heap.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct Arena {
  std::unique_ptr<std::uint8_t[]> Bytes;
  std::uint32_t Size = 0;
  // Free runs never overlap, and their offsets and lengths stay multiples of HeapGranule. FreeMem
  // relies on the address order to find both neighbours of a block.
  std::map<std::uint32_t, std::uint32_t> Free;  // offset -> length, in address order
};

Arena& TheArena() {
  static Arena arena;
  if (!arena.Bytes) {
    arena.Bytes = std::make_unique<std::uint8_t[]>(DefaultHeapSize);
    arena.Size = DefaultHeapSize;
    arena.Free = {{0, DefaultHeapSize}};
  }
  return arena;
}

// Rounds up to whole granules: 1 to 8 give 8, 9 gives 16. The sum can wrap near the 32-bit limit,
// so GetMem rejects such sizes before calling.
std::uint32_t Granules(std::uint32_t size) { return (size + HeapGranule - 1) / HeapGranule * HeapGranule; }

}  // namespace

void HeapInit(std::uint32_t size) {
  Arena& arena = TheArena();
  size = size / HeapGranule * HeapGranule;
  // An empty arena still gets one granule of storage, because TheArena takes null Bytes for a
  // first use and would set up the default size again.
  arena.Bytes = std::make_unique<std::uint8_t[]>(size ? size : HeapGranule);
  arena.Size = size;
  arena.Free.clear();
  if (size) arena.Free[0] = size;
}

void* GetMem(std::uint32_t size) {
  if (size == 0 || size > 0xFFFFFFFFu - HeapGranule) return nullptr;
  Arena& arena = TheArena();
  std::uint32_t need = Granules(size);
  for (auto it = arena.Free.begin(); it != arena.Free.end(); ++it) {
    if (it->second < need) continue;
    std::uint32_t offset = it->first;
    std::uint32_t rest = it->second - need;
    arena.Free.erase(it);
    // The block is cut from the front of the run: asking for 20 bytes from 64 free at offset 0
    // takes 24 and leaves 40 free at offset 24.
    if (rest) arena.Free[offset + need] = rest;
    return arena.Bytes.get() + offset;
  }
  return nullptr;
}

void FreeMem(void* block, std::uint32_t size) {
  if (!block || size == 0) return;
  Arena& arena = TheArena();
  auto* p = static_cast<std::uint8_t*>(block);
  if (p < arena.Bytes.get() || p >= arena.Bytes.get() + arena.Size) return;  // not ours
  std::uint32_t offset = std::uint32_t(p - arena.Bytes.get());
  std::uint32_t length = Granules(size);
  // Comparing with the room left after offset, not testing offset + length against Size, keeps the
  // check itself from overflowing.
  if (offset % HeapGranule || length > arena.Size - offset) return;

  // A block that overlaps free memory was freed twice or with the wrong size: ignore it
  // rather than corrupt the free list.
  auto next = arena.Free.lower_bound(offset);
  if (next != arena.Free.end() && next->first < offset + length) return;
  if (next != arena.Free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second > offset) return;
    // Merging works on both sides. With 8 free at 0 and 40 free at 24, freeing 16 at offset 8
    // first grows back to 24 at 0, then takes in the later run, leaving one run of 64 at 0.
    if (prev->first + prev->second == offset) {
      offset = prev->first;
      length += prev->second;
      arena.Free.erase(prev);
    }
  }
  if (next != arena.Free.end() && next->first == offset + length) {
    length += next->second;
    arena.Free.erase(next);
  }
  arena.Free[offset] = length;
}

std::uint32_t MaxAvail() {
  std::uint32_t largest = 0;
  for (const auto& [offset, length] : TheArena().Free)
    if (length > largest) largest = length;
  return largest;
}

std::uint32_t MemAvail() {
  std::uint32_t total = 0;
  for (const auto& [offset, length] : TheArena().Free) total += length;
  return total;
}

std::uint32_t HeapSize() { return TheArena().Size; }

void* GetListMem(std::uint32_t size, bool onHost) {
  if (!onHost) return GetMem(size);
  return size == 0 ? nullptr : std::calloc(size, 1);
}

void FreeListMem(void* block, std::uint32_t size, bool onHost) {
  if (onHost)
    std::free(block);
  else
    FreeMem(block, size);
}
