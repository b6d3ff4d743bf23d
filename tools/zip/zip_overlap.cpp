#include "zip/zip_overlap.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

constexpr uint64_t LocalHeaderSize = 30;

uint64_t EndOf(const ZipEntry& entry) {  // saturating: offsets and sizes come from the archive
  const uint64_t length =
      entry.CompressedSize > UINT64_MAX - LocalHeaderSize ? UINT64_MAX : LocalHeaderSize + entry.CompressedSize;
  return length > UINT64_MAX - entry.LocalOffset ? UINT64_MAX : entry.LocalOffset + length;
}

}  // namespace

std::vector<bool> FindOverlappingEntries(const ZipEntries& entries) {
  std::vector<bool> overlapping(entries.size(), false);
  // Writers keep the directory in file order: then no order of the entries is made (four
  // bytes a member, held beside the whole directory).
  bool inOrder = true;
  for (size_t i = 1; i < entries.size() && inOrder; ++i)
    inOrder = entries.LocalOffsetOf(i - 1) <= entries.LocalOffsetOf(i);
  std::vector<uint32_t> order;
  if (!inOrder) {
    order.resize(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const uint64_t atA = entries.LocalOffsetOf(a), atB = entries.LocalOffsetOf(b);
      return atA != atB ? atA < atB : a < b;
    });
  }
  // In offset order, an entry overlaps when it starts before the furthest end so far; the
  // entry that reaches that far overlaps it too.
  uint64_t furthest = 0;
  uint32_t reaching = 0;
  bool any = false;
  for (size_t k = 0; k < entries.size(); ++k) {
    const uint32_t i = inOrder ? static_cast<uint32_t>(k) : order[k];
    const ZipEntry entry = entries[i];
    if (any && entry.LocalOffset < furthest) {
      overlapping[i] = true;
      overlapping[reaching] = true;
    }
    const uint64_t end = EndOf(entry);
    if (!any || end > furthest) {
      furthest = end;
      reaching = i;
    }
    any = true;
  }
  return overlapping;
}
