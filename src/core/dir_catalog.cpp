#include "core/dir_catalog.h"

#include <algorithm>
#include <cstring>

#include "platform/host/cache_file.h"
#include "platform/host/dos_drives.h"

DirSlot* SlotAt(std::uint8_t* list, std::uint16_t n) {
  return reinterpret_cast<DirSlot*>(list + std::size_t(n - 1) * DirSlotSize);
}

std::string_view SlotText(const std::uint8_t* list, std::uint16_t n) {
  const auto* slot = reinterpret_cast<const DirSlot*>(list + std::size_t(n - 1) * DirSlotSize);
  return std::string_view(slot->Chars, std::min<std::size_t>(slot->Len, DirSlotTextLength));
}

void SetSlotText(std::uint8_t* list, std::uint16_t n, std::string_view text) {
  DirSlot* slot = SlotAt(list, n);
  std::size_t length = std::min(text.size(), DirSlotTextLength);
  std::memset(slot->Chars, 0, DirSlotTextLength);
  std::memcpy(slot->Chars, text.data(), length);
  slot->Len = static_cast<std::uint8_t>(length);
}

std::string DirCatalogPath(std::string_view pathSpec) {
  if (pathSpec.empty()) return {};
  const char letter = static_cast<char>(pathSpec[0] & ~0x20);  // either case
  if (letter < 'A' || letter > 'Z') return {};
  return DosDriveCatalogFile(letter - 'A' + 1);
}

bool WriteDirCatalog(const std::string& catalogPath, const std::uint8_t* list, std::uint16_t count) {
  // A cache that refuses the file (full, read-only) is no error to report: the list is
  // shown all the same.
  return !catalogPath.empty() && ReplaceCacheFile(catalogPath, list, std::size_t(count) * DirSlotSize);
}

CatalogRead ReadDirCatalog(const std::string& catalogPath, std::uint8_t* list, std::uint16_t limit,
                           std::uint16_t& count) {
  std::size_t done = 0;
  const CacheRead result = catalogPath.empty()
                               ? CacheRead::Missing
                               : ReadCacheFile(catalogPath, list, std::size_t(limit) * DirSlotSize, done);
  if (result == CacheRead::Missing) return CatalogRead::NotOpened;
  const bool ok = result == CacheRead::Read;
  count = static_cast<std::uint16_t>(done / DirSlotSize);
  // Another writer may leave anything behind a slot's length; the sort compares those
  // bytes, so they are made zero (and a length past the slot is cut to it).
  for (std::uint16_t n = 1; n <= count; ++n) {
    DirSlot* slot = SlotAt(list, n);
    std::size_t length = std::min<std::size_t>(slot->Len, DirSlotTextLength);
    std::memset(slot->Chars + length, 0, DirSlotTextLength - length);
    slot->Len = static_cast<std::uint8_t>(length);
  }
  return ok ? CatalogRead::Read : CatalogRead::Failed;
}
