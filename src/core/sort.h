// Sorting of the file lists, in place, exchanging whole records.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileEntry;

// The values of Settings.SortType.
enum SortKind : std::uint8_t {
  SortByName = 0,  // name and extension, unsigned bytes, always A to Z
  SortNested = 1,  // extension, then name, signed bytes
  SortBySize = 2,
  SortByDate = 3,  // date, then time of day
  SortByExtension = 4,
  SortUnsorted = 5,  // directory order
};

// Sorts entries [0, count) by Settings.SortType and Settings.SortAscending.
void SortFileList(FileEntry* list, std::uint16_t count);

// Generic in-place sort of fixed-size records by a byte key compared as unsigned bytes;
// also sorts archive member headers.
void SortRecords(void* records, std::size_t recordSize, std::size_t count, std::size_t keyOffset, std::size_t keyLength,
                 bool ascending);

// The single routines, for callers that choose the order themselves.
void SortByNameShell(FileEntry* list, std::size_t count);
void SortNestedGap(FileEntry* list, std::size_t count, bool ascending);
void SortStraightExchange(FileEntry* list, std::size_t count, SortKind kind, bool ascending);
