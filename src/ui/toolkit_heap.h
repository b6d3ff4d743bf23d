// The toolkit's allocation: the largest free block of the DOS heap is compared with the size
// before every request, so that a lack of memory is a result and never ends the program.
#pragma once

#include <cstdint>
#include <new>

#include "platform/heap.h"

inline void* ToolkitGetMem(std::uint32_t size) {
  if (size == 0 || MaxAvail() < size) return nullptr;
  return GetMem(size);
}

// A record of plain data on the heap, zero-initialised; null when there is no room.
template <typename Record>
Record* ToolkitNew() {
  void* block = ToolkitGetMem(sizeof(Record));
  return block ? new (block) Record{} : nullptr;
}

template <typename Record>
void ToolkitDispose(Record* record) {
  if (record) FreeMem(record, sizeof(Record));
}
