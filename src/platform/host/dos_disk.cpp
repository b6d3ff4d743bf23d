// Drives as DOS and the BIOS describe them. Free space keeps the DOS form of 16-bit cluster
// counts: the cluster is the host block where the counts fit, else doubled until they do (up
// to 32 KB, so that clusters x cluster size stays within a signed 32-bit byte count).
#include "platform/host/dos_disk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_resolve.h"

namespace {

constexpr uint32_t SectorSize = 512;
constexpr uint32_t MaxClusterSize = 32768;
constexpr uint32_t MaxClusters = 0xFFFF;

uint16_t Saturate(uint64_t n) { return uint16_t(std::min<uint64_t>(n, MaxClusters)); }

// 0 with the geometry of the drive's folder, or a DOS error (critical ones recorded).
uint16_t Geometry(int drive, DosDiskSpace& out) {
  if (drive == 0) drive = DosCurrentDriveNumber();
  if (!DosDriveMapped(drive)) return DosErrInvalidDrive;
  struct statvfs vfs;
  if (statvfs(DosDriveFolder(drive).c_str(), &vfs) != 0) {
    int e = errno;
    // A removable drive whose medium is gone is not ready.
    if (e == ENOENT && DosDriveKindOf(drive) == DosDriveKind::Removable) e = ENOMEDIUM;
    return DosErrorFromErrno(e);
  }
  uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  uint64_t total = uint64_t(vfs.f_blocks) * block;
  uint64_t avail = uint64_t(vfs.f_bavail) * block;
  uint32_t cluster = SectorSize;
  while (cluster < block && cluster < MaxClusterSize) cluster *= 2;
  while (total / cluster > MaxClusters && cluster < MaxClusterSize) cluster *= 2;
  out.BytesPerSector = uint16_t(SectorSize);
  out.SectorsPerCluster = uint16_t(cluster / SectorSize);
  out.TotalClusters = Saturate(total / cluster);
  out.FreeClusters = Saturate(avail / cluster);
  return DosOk;
}

}  // namespace

bool DosGetDiskFree(int drive, DosDiskSpace& out) {
  DosDiskSpace g{};
  if (Geometry(drive, g) != DosOk) return false;
  out = g;
  return true;
}

uint8_t DosGetDriveParams(int drive, DosDriveParams& out) {
  if (drive == 0) drive = DosCurrentDriveNumber();
  DosDriveKind kind = DosDriveKindOf(drive);
  // A network drive has no parameter block; nor has a removable drive without its medium
  // (not raised as a critical error: the question only asks what kind of drive it is).
  if (kind == DosDriveKind::None || kind == DosDriveKind::Network) return 0xFF;
  struct stat st;
  if (stat(DosDriveFolder(drive).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0xFF;
  DosDiskSpace g{};
  if (Geometry(drive, g) != DosOk) return 0xFF;
  out = DosDriveParams{};
  out.Drive = uint8_t(drive - 1);
  out.Unit = uint8_t(drive - 1);
  out.BytesPerSector = g.BytesPerSector;
  out.ClusterMask = uint8_t(g.SectorsPerCluster - 1);
  for (unsigned s = g.SectorsPerCluster; s > 1; s >>= 1) ++out.ClusterShift;
  out.ReservedSectors = 1;
  out.FatCount = 2;
  out.RootEntries = 512;
  out.FirstDataSector = 0;
  out.HighestCluster = uint16_t(std::min<uint32_t>(uint32_t(g.TotalClusters) + 1, MaxClusters));
  out.SectorsPerFat = 0xFF;
  out.Media = kind == DosDriveKind::Fixed ? 0xF8 : 0xF0;
  out.Accessed = 0;
  out.NextBlock = 0xFFFFFFFFu;
  out.FreeSearchStart = 2;
  out.FreeClusters = g.FreeClusters;
  return 0;
}

uint8_t DosFcbDeleteAll(const std::string& dosFolder) {
  DosResolved r;
  if (DosResolvePath(dosFolder.empty() ? "." : dosFolder, r, true) != DosOk) return 0xFF;
  std::vector<DosNamedEntry> entries;
  if (ListDosFolder(r.HostPath, entries) != 0) return 0xFF;
  bool deleted = false;
  for (const DosNamedEntry& e : entries) {
    std::string host = JoinHost(r.HostPath, e.HostName);
    uint8_t attr = HostDosAttrOf(host, e.HostName);
    // The FCB search sees only plain files, and DOS never deletes a read-only one.
    if (attr & (DosAttrDirectory | DosAttrHidden | DosAttrSystem | DosAttrReadOnly)) continue;
    if (unlink(host.c_str()) == 0) deleted = true;
  }
  return deleted ? 0 : 0xFF;
}

uint16_t DosGetVersion() { return uint16_t(22 << 8 | 6); }  // DOS 6.22

int BiosMemorySizeK() { return 640; }

int BiosFixedDiskCount() {
  int count = 0;
  for (int d = 1; d <= 26; ++d)
    if (DosDriveKindOf(d) == DosDriveKind::Fixed) ++count;
  return count;
}

uint16_t BiosEquipmentWord() {
  int floppies = 0;
  for (int d = 1; d <= 2; ++d)
    if (DosDriveKindOf(d) != DosDriveKind::None) ++floppies;
  uint16_t word = 0x0002 | 0x0020 | 0x4000;  // coprocessor, 80 x 25 colour, one printer
  if (floppies) word |= uint16_t(0x0001 | (floppies - 1) << 6);
  return word;
}
