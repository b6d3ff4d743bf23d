// Free space, the drive parameter block, the FCB delete, and the DOS and BIOS figures.
#include <sys/statvfs.h>

#include "host_fixture.h"
#include "isolated.h"

namespace {

TEST_F(HostTest, FreeSpaceInTheDosForm) {
  DosDiskSpace s{};
  ASSERT_TRUE(DosGetDiskFree(3, s));
  uint32_t cluster = uint32_t(s.SectorsPerCluster) * s.BytesPerSector;
  EXPECT_EQ(s.BytesPerSector, 512);
  EXPECT_GE(cluster, 512u);
  EXPECT_LE(cluster, 32768u);
  EXPECT_EQ(cluster & (cluster - 1), 0u);
  EXPECT_LE(s.FreeClusters, s.TotalClusters);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(C.c_str(), &vfs), 0);
  uint64_t total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  if (total / cluster > 0xFFFF) {
    EXPECT_EQ(cluster, 32768u);  // grown as far as it goes, then the counts saturate
    EXPECT_EQ(s.TotalClusters, 0xFFFF);
  } else {
    EXPECT_EQ(s.TotalClusters, total / cluster);
  }
  DosDiskSpace untouched{1, 2, 3, 4};
  EXPECT_FALSE(DosGetDiskFree(17, untouched));
  EXPECT_EQ(untouched.TotalClusters, 4);
}

TEST_F(HostTest, SmallDiskUsesTheHostBlockAsCluster) {
  std::string disk = Dir("small");
  std::string text = RunIsolated([&] { return MountPrivateTmpfs(disk, 0, "size=1m"); },
                                 [&] {
                                   DosInitHostWith("C=" + disk, "", 'C');
                                   struct statvfs vfs;
                                   statvfs(disk.c_str(), &vfs);
                                   DosDiskSpace s{};
                                   if (!DosGetDiskFree(0, s)) return std::string("failed");
                                   return "cluster=" + std::to_string(s.SectorsPerCluster * s.BytesPerSector) + "/" +
                                          std::to_string(vfs.f_frsize) + " total=" + std::to_string(s.TotalClusters) +
                                          "/" + std::to_string(vfs.f_blocks) +
                                          " free=" + std::to_string(s.FreeClusters) + "/" +
                                          std::to_string(vfs.f_bavail);
                                 });
  SKIP_IF_ISOLATION_FAILED(text);
  // tmpfs of 1 MB in 4 KB pages: 256 clusters of one page each, all free.
  EXPECT_EQ(text, "cluster=4096/4096 total=256/256 free=256/256");
}

TEST_F(HostTest, DriveParameterBlockTellsFixedDisks) {
  std::string floppy = Dir("floppy");
  ASSERT_TRUE(
      DosInitHostWith("A=" + floppy + ":removable;B=" + Root + "/absent:removable;C=" + C + ";Z=/:network", "", 'C'));
  auto media = [](int drive) {
    DosDriveParams p{};
    if (DosGetDriveParams(drive, p) != 0) return -1;
    return int(reinterpret_cast<const uint8_t*>(&p)[0x16]);  // as a DOS caller reads it
  };
  EXPECT_EQ(media(3), 0xF8);
  EXPECT_EQ(media(0), 0xF8);  // the current drive
  EXPECT_EQ(media(1), 0xF0);
  EXPECT_EQ(media(2), -1);   // removable without its medium
  EXPECT_EQ(media(26), -1);  // network: no parameter block
  EXPECT_EQ(media(4), -1);   // not mapped
  EXPECT_FALSE(DosCritErrorPending());
  // Reading from the removable drive without its medium: drive not ready.
  uint16_t h;
  EXPECT_EQ(DosOpen("B:\\FILE.TXT", DosOpenRead, h), DosErrCriticalBase + DosCritDriveNotReady);
  uint8_t n = 0xFF;
  ASSERT_TRUE(DosTakeCritError(n));
  EXPECT_EQ(n, DosCritDriveNotReady);
  DosDriveParams p{};
  ASSERT_EQ(DosGetDriveParams(3, p), 0);
  EXPECT_EQ(p.Drive, 2);
  DosDiskSpace s{};
  ASSERT_TRUE(DosGetDiskFree(3, s));
  EXPECT_EQ(p.ClusterMask + 1, s.SectorsPerCluster);
  EXPECT_EQ(1u << p.ClusterShift, s.SectorsPerCluster);

  // The BIOS sees two floppy drives and one fixed disk.
  uint16_t equipment = BiosEquipmentWord();
  EXPECT_EQ(equipment & 1, 1);
  EXPECT_EQ((equipment >> 6) & 3, 1);
  EXPECT_EQ(BiosFixedDiskCount(), 1);
  ASSERT_TRUE(DosInitHostWith("C=" + C, "", 'C'));
  EXPECT_EQ(BiosEquipmentWord() & 1, 0);
  EXPECT_EQ(BiosMemorySizeK(), 640);
  uint16_t version = DosGetVersion();
  EXPECT_GE((version & 0xFF) << 8 | version >> 8, 0x0300);
}

TEST_F(HostTest, FcbDeleteRemovesOnlyPlainFiles) {
  Put("c/TMP/A.TXT");
  Put("c/TMP/a long name.dat");
  Put("c/TMP/.hidden");
  chmod(Put("c/TMP/RO.TXT").c_str(), 0444);
  Put("c/TMP/SUB/KEEP.TXT");
  EXPECT_EQ(DosFcbDeleteAll("C:\\TMP"), 0);
  EXPECT_FALSE(Exists(C + "/TMP/A.TXT"));
  EXPECT_FALSE(Exists(C + "/TMP/a long name.dat"));
  EXPECT_TRUE(Exists(C + "/TMP/.hidden"));
  EXPECT_TRUE(Exists(C + "/TMP/RO.TXT"));
  EXPECT_TRUE(Exists(C + "/TMP/SUB/KEEP.TXT"));
  EXPECT_EQ(DosFcbDeleteAll("C:\\TMP"), 0xFF);  // nothing left to delete
  EXPECT_EQ(DosFcbDeleteAll("C:\\NOPE"), 0xFF);
  // Without a folder: the current directory.
  Put("c/TMP/SUB/GONE.TXT");
  ASSERT_EQ(DosChDir("C:\\TMP\\SUB"), DosOk);
  EXPECT_EQ(DosFcbDeleteAll(""), 0);
  EXPECT_FALSE(Exists(C + "/TMP/SUB/KEEP.TXT"));
}

}  // namespace
