// Expanded memory: a LIM EMS 4.0 manager emulated over ordinary memory, and the thin layer
// the program uses over it. Pages are 16 KB; the page frame is 64 KB of four physical pages.
// Every operation returns an error value (FFFFh, null, false, 0) and shows nothing.
//
// The manager's presence and size come from the environment variable KSTREMS:
//   unset        present, EmsDefaultPages pages
//   KSTREMS=off  no manager (as if EMMXXXX0 could not be opened)
//   KSTREMS=<n>  present with n pages in all (n = 0..2048)
//   anything else is taken as unset
#pragma once

#include <cstdint>

constexpr std::uint32_t EmsPageSize = 16384;
constexpr int EmsPhysicalPages = 4;
constexpr std::uint16_t EmsDefaultPages = 128;  // a 2 MB expanded-memory board
constexpr std::uint16_t EmsError = 0xFFFF;

// Sets up the emulated manager (tests; the environment is read otherwise on first use).
// Releases every handle; version is packed decimal (40h = 4.0).
void EmsConfigure(bool present, std::uint16_t totalPages, std::uint8_t version = 0x40);

bool EmsPresent();
std::uint16_t EmsFreePages();                    // unallocated pages, or FFFFh
std::uint8_t* EmsFrameAddress();                 // the 64 KB frame, or null
std::uint16_t EmsAllocate(std::uint16_t pages);  // handle, or FFFFh
bool EmsMapPage(std::uint16_t handle, std::uint16_t logicalPage, int physicalPage);
bool EmsRelease(std::uint16_t handle);
std::uint8_t EmsDriverVersion();  // packed decimal, 0 on error

// The program's expanded memory (set by start-up when it takes the four pages).
extern std::uint16_t EmsHandle;
extern std::uint8_t* EmsFrame;

// The byte MapEmsPages reads (the settings record's switch, bound before main by
// app/floor_bindings.cpp); null or never bound: expanded memory is not in use.
void BindEmsSwitch(const std::uint8_t* inUse);
// With the switch set: maps logical pages 0-3 of EmsHandle onto physical pages 0-3.
void MapEmsPages();
