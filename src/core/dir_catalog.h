// A window's directory list as slots, and the catalogue file KSTRDIR.CAT that keeps the list
// of a fixed disk between runs. The disk is a host folder, and the catalogue is the program's
// own file, not the user's: it is kept in the user's cache folder, one per drive and folder
// (DosDriveCatalogFile, platform/host/dos_drives.h), never in the folder itself.
//
// The catalogue is the slots exactly as they lie in the list, slot 1 first, no header: its
// length is count x 65 bytes. Bytes behind a slot's length are not meaningful; the program
// keeps them zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_list.h"

constexpr std::size_t DirSlotTextLength = 64;

#pragma pack(push, 1)
struct DirSlot {
  std::uint8_t Len;
  char Chars[DirSlotTextLength];
};
#pragma pack(pop)
static_assert(sizeof(DirSlot) == 65);
static_assert(sizeof(DirSlot) == DirSlotSize);
static_assert(offsetof(DirSlot, Len) == 0);
static_assert(offsetof(DirSlot, Chars) == 1);

constexpr const char* RootSlotText = "ROOT";
// Slot 1 of a list that was never read.
constexpr const char* NotGotSlotText = "NOT-GOT";

// Slot n (1-based) of a list of DirSlotSize-byte slots.
DirSlot* SlotAt(std::uint8_t* list, std::uint16_t n);
std::string_view SlotText(const std::uint8_t* list, std::uint16_t n);
// The text cut at 64 characters; the bytes behind it are zeroed.
void SetSlotText(std::uint8_t* list, std::uint16_t n, std::string_view text);

// The host file of the catalogue of the path spec's drive (its first character); empty for a
// drive that maps nowhere.
std::string DirCatalogPath(std::string_view pathSpec);

// Writes slots 1 to count. False when the file cannot be made or written whole; it is then
// left as it was, never half-written, so that it is never read back cut.
bool WriteDirCatalog(const std::string& catalogPath, const std::uint8_t* list, std::uint16_t count);

enum class CatalogRead : std::uint8_t {
  NotOpened,  // missing, or cannot be opened: the drive must be walked
  Failed,     // opened, the read failed: count holds the whole slots read before
  Read,
};
// Reads at most limit slots; count := whole slots read (a partial last slot is dropped).
// Slot lengths past 64 are cut to 64 and the bytes behind each length are zeroed.
CatalogRead ReadDirCatalog(const std::string& catalogPath, std::uint8_t* list, std::uint16_t limit,
                           std::uint16_t& count);
