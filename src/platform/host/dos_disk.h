// Drives as DOS and the BIOS describe them: free space, the drive parameter block, the FCB
// delete, the DOS version and the BIOS memory and equipment figures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Free space (DOS function 36h). Cluster size = the host block size where the counts fit in
// 16 bits, else doubled up to 32 KB; counts saturate at FFFFh.
struct DosDiskSpace {
  uint16_t SectorsPerCluster;
  uint16_t BytesPerSector;
  uint16_t FreeClusters;
  uint16_t TotalClusters;
};
// drive 0 = current, 1 = A ...; false (out untouched) when the drive is invalid or unreadable.
bool DosGetDiskFree(int drive, DosDiskSpace& out);

#pragma pack(push, 1)
// Drive parameter block, DOS 3 layout (function 32h).
struct DosDriveParams {
  uint8_t Drive;             // 00h 0 = A
  uint8_t Unit;              // 01h
  uint16_t BytesPerSector;   // 02h
  uint8_t ClusterMask;       // 04h sectors per cluster - 1
  uint8_t ClusterShift;      // 05h
  uint16_t ReservedSectors;  // 06h
  uint8_t FatCount;          // 08h
  uint16_t RootEntries;      // 09h
  uint16_t FirstDataSector;  // 0Bh
  uint16_t HighestCluster;   // 0Dh clusters + 1
  uint8_t SectorsPerFat;     // 0Fh
  uint16_t FirstDirSector;   // 10h
  uint32_t DeviceHeader;     // 12h
  uint8_t Media;             // 16h F8h fixed disk, F0h removable
  uint8_t Accessed;          // 17h
  uint32_t NextBlock;        // 18h
  uint16_t FreeSearchStart;  // 1Ch
  uint16_t FreeClusters;     // 1Eh FFFFh unknown
};
#pragma pack(pop)
static_assert(sizeof(DosDriveParams) == 0x20);
static_assert(offsetof(DosDriveParams, Media) == 0x16);
static_assert(offsetof(DosDriveParams, HighestCluster) == 0x0D);

// drive 0 = current, 1 = A ...: 0 with the block filled, or FFh (no such drive, or a drive
// without a parameter block such as a network drive or a removable drive without medium).
uint8_t DosGetDriveParams(int drive, DosDriveParams& out);

// FCB delete of "????????.???" in a folder (empty: the current directory): deletes every
// plain file there (not folders, nor hidden, system or read-only files, as DOS skips them).
// 0 when at least one file was deleted, FFh otherwise.
uint8_t DosFcbDeleteAll(const std::string& dosFolder);

// DOS version (function 30h): major in the low byte, minor in the high byte, as AX holds it.
uint16_t DosGetVersion();

// BIOS: memory size in KB (interrupt 12h: 640), the equipment word (interrupt 11h: bit 0
// floppies present, bits 6-7 floppy count - 1, bits 4-5 initial video mode 80x25 colour),
// and the count of fixed disks (0040:0075).
int BiosMemorySizeK();
uint16_t BiosEquipmentWord();
int BiosFixedDiskCount();
