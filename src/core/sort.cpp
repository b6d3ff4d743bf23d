// The list sorts. Every routine exchanges whole records in place and never exchanges two
// records with equal keys.
#include "core/sort.h"

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "core/file_list.h"

namespace {

// Swaps raw bytes, so the two records must not overlap and their type must allow being moved
// bytewise.
void Exchange(void* a, void* b, std::size_t size) {
  auto* pa = static_cast<std::uint8_t*>(a);
  auto* pb = static_cast<std::uint8_t*>(b);
  std::swap_ranges(pa, pa + size, pb);
}

const std::uint8_t* Bytes(const FileEntry& e) { return reinterpret_cast<const std::uint8_t*>(&e); }

// Byte-string comparisons, -1/0/1.
int CompareUnsigned(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  int r = std::memcmp(a, b, n);
  return (r > 0) - (r < 0);
}

// Bytes from 0x80 up count as negative and come before the ASCII letters: 0x80 is -128, 'A' is 65.
// CompareUnsigned puts them after.
int CompareSigned(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<std::int8_t>(a[i]), y = static_cast<std::int8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

constexpr std::size_t NameOffset = offsetof(FileEntry, Name);
constexpr std::size_t ExtOffset = offsetof(FileEntry, Ext);

int CompareNested(const FileEntry& a, const FileEntry& b) {
  int byExt = CompareSigned(Bytes(a) + ExtOffset, Bytes(b) + ExtOffset, 3);
  return byExt ? byExt : CompareSigned(Bytes(a) + NameOffset, Bytes(b) + NameOffset, 8);
}

template <typename T>
int Compare3(T a, T b) {
  // Compares instead of subtracting, so large or unsigned values cannot wrap and turn the sign
  // around.
  return (a > b) - (a < b);
}

int CompareSize(const FileEntry& a, const FileEntry& b) { return Compare3(EntrySize(a), EntrySize(b)); }

int CompareDate(const FileEntry& a, const FileEntry& b) {
  int byDate = Compare3(a.Date, b.Date);
  return byDate ? byDate : Compare3(a.Time, b.Time);
}

// Equal keys are in order in both directions. GapExchange relies on this: if equal records were
// exchanged, its passes would never come to an end.
bool OutOfOrder(int comparison, bool ascending) { return ascending ? comparison > 0 : comparison < 0; }

// Diminishing-gap exchange sort: halve the gap, then pass until a pass exchanges nothing.
template <typename CompareAt>
void GapExchange(std::uint8_t* base, std::size_t size, std::size_t count, bool ascending, CompareAt compare) {
  // Ten records are passed with gaps 5, 2 and 1. The last gap compares neighbours, so a pass there
  // without an exchange means the whole list is in order. With 0 or 1 records the loop is not
  // entered.
  std::size_t gap = count;
  while (gap > 1) {
    gap /= 2;
    bool exchanged;
    do {
      exchanged = false;
      for (std::size_t i = 0; i + gap < count; ++i) {
        std::uint8_t* a = base + i * size;
        std::uint8_t* b = base + (i + gap) * size;
        if (OutOfOrder(compare(a, b), ascending)) {
          Exchange(a, b, size);
          exchanged = true;
        }
      }
    } while (exchanged);
  }
}

}  // namespace

void SortByNameShell(FileEntry* list, std::size_t count) {
  // One 11-byte comparison covers both fields, which works only while Ext directly follows Name in
  // FileEntry.
  auto key = [&](std::size_t i) { return Bytes(list[i]) + NameOffset; };  // 8 name + 3 ext bytes
  // An insertion sort over each gap: a record moves back until the one a gap before it is not
  // greater. Testing j >= gap first keeps the unsigned j - gap from wrapping below zero.
  for (std::size_t gap = count / 2; gap > 0; gap /= 2)
    for (std::size_t i = gap; i < count; ++i)
      for (std::size_t j = i; j >= gap && CompareUnsigned(key(j), key(j - gap), 11) < 0; j -= gap)
        Exchange(&list[j], &list[j - gap], sizeof(FileEntry));
}

void SortNestedGap(FileEntry* list, std::size_t count, bool ascending) {
  GapExchange(reinterpret_cast<std::uint8_t*>(list), sizeof(FileEntry), count, ascending,
              [](const std::uint8_t* a, const std::uint8_t* b) {
                return CompareNested(*reinterpret_cast<const FileEntry*>(a), *reinterpret_cast<const FileEntry*>(b));
              });
}

void SortStraightExchange(FileEntry* list, std::size_t count, SortKind kind, bool ascending) {
  // A kind other than SortBySize is compared by date and time, so callers should pass just these
  // two kinds.
  int (*compare)(const FileEntry&, const FileEntry&) = kind == SortBySize ? CompareSize : CompareDate;
  // Written as i + 1 < count because count - 1 would wrap for an empty list. After each round,
  // list[i] holds its final record.
  for (std::size_t i = 0; i + 1 < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j)
      if (OutOfOrder(compare(list[i], list[j]), ascending)) Exchange(&list[i], &list[j], sizeof(FileEntry));
}

void SortRecords(void* records, std::size_t recordSize, std::size_t count, std::size_t keyOffset, std::size_t keyLength,
                 bool ascending) {
  // The key must lie inside the record: keyOffset + keyLength may not exceed recordSize, and
  // nothing here checks it.
  GapExchange(static_cast<std::uint8_t*>(records), recordSize, count, ascending,
              [&](const std::uint8_t* a, const std::uint8_t* b) {
                return CompareUnsigned(a + keyOffset, b + keyOffset, keyLength);
              });
}

void SortFileList(FileEntry* list, std::uint16_t count) {
  if (count < 2) return;
  // The direction is read once here and handed on, except to SortByNameShell, which has no such
  // parameter.
  const bool ascending = Settings.SortAscending != 0;
  switch (Settings.SortType) {
    case SortByName: SortByNameShell(list, count); break;
    case SortNested: SortNestedGap(list, count, ascending); break;
    case SortBySize:
    case SortByDate: SortStraightExchange(list, count, SortKind(Settings.SortType), ascending); break;
    case SortByExtension: SortRecords(list, sizeof(FileEntry), count, ExtOffset, 3, ascending); break;
    default: break;  // unsorted: directory order
  }
}
