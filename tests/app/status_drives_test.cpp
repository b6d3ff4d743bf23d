// The status panel over two drives of different size, each a file system of its own (a tmpfs
// mounted in a private mount namespace, gone with the test's process): the counts and bytes
// are the active window's, in its drive's clusters; the free space is the right window's
// drive's, whichever window is active, before and after Tab and a change of drive.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "app/main_loop.h"
#include "core/file_list.h"
#include "core/settings.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"

namespace fs = std::filesystem;

namespace {

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out.flush());
}

// A mount namespace of this process's own whose mounts never reach the host: as root, or as
// root of a user namespace of its own. False where neither is allowed.
bool PrivateMounts() {
  static int state = -1;
  if (state >= 0) return state == 1;
  state = 0;
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  state = 1;
  return true;
}

// The drives mounted and not yet unmounted: should the process end inside a test (the program's
// own exit), they go before the scratch folders are removed at exit.
std::vector<fs::path>& Mounted() {
  static std::vector<fs::path> mounted;
  return mounted;
}

void UnmountAll() {
  for (const fs::path& at : Mounted()) umount2(at.c_str(), MNT_DETACH);
  Mounted().clear();
}

std::string WithCommas(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

class StatusPanelDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateMounts()) GTEST_SKIP() << "no private mount namespace here: cannot mount drives of their own";
    root_ = kstr_test::MakeScratchFolder("kstr-drives");
    ASSERT_FALSE(root_.empty());
    // C: 512 MiB of 4 KiB pages: 8 KiB clusters would be 65536, one more than 16 bits hold, so
    // they are 16 KiB.
    // D: 1 MiB, 256 blocks: clusters of the block, 4 KiB.
    for (const auto& [letter, size] : {std::pair{"c", "512m"}, std::pair{"d", "1m"}}) {
      const fs::path at = root_ / letter;
      fs::create_directory(at);
      ASSERT_EQ(mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()), 0) << at;
      Mounted().push_back(at);
    }
    static const bool registered = std::atexit(UnmountAll) == 0;  // after the scratch folders' own
    (void)registered;
    fs::create_directory(root_ / "c" / "LEFT");
    fs::create_directory(root_ / "d" / "RIGHT");
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) Put(root_ / "c" / "LEFT" / name);
    std::ofstream(root_ / "c" / "KSTR.EXE") << "program";  // where the start looks for itself
    Put(root_ / "d" / "RIGHT" / "R.DAT");
  }
  void TearDown() override {
    UnmountAll();
    kstr_test::RemoveScratchFolder(root_);
  }

  static void Put(const fs::path& path) { std::ofstream(path, std::ios::binary) << std::string(3000, 'x'); }

  // The free bytes DOS reports: whole free clusters of the drive.
  std::string FreeBytes(const char* letter, std::uint64_t cluster) const {
    struct statvfs vfs {};
    EXPECT_EQ(statvfs((root_ / letter).c_str(), &vfs), 0);
    return WithCommas(std::uint64_t(vfs.f_bavail) * vfs.f_frsize / cluster * cluster);
  }

  void Start() {
    Settings = kstr_test::HeadlessSettings();
    Settings.RightStartPath = "D:\\RIGHT";
    std::uint16_t count = kstr_test::StartHeadless(
        {.Drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string(), .Dirs = "C:\\;D:\\"});
    MainLoopStart(0, count);
    MainLoopTurn();
  }
  static void Turn(std::uint16_t code, std::initializer_list<std::uint16_t> then = {}) {
    QueueKey(code);
    for (std::uint16_t key : then) QueueKey(key);
    MainLoopTurn();
  }
  // The status panel's column of the active window, and the free-space row.
  static std::string Column(int row, bool right) { return ScreenRowText(row).substr(right ? 42 : 2, 25); }
  static std::string FreeRow() { return ScreenRowText(24).substr(42, 25); }

  fs::path root_;
};

TEST_F(StatusPanelDrives, CountsFollowTheActiveWindowFreeSpaceTheRightWindowsDrive) {
  Start();
  const std::string freeC = FreeBytes("c", 16384), freeD = FreeBytes("d", 4096);
  ASSERT_NE(freeC, freeD);
  // The left window on C:: its three files in 16 KiB clusters; the free space of D:, the right's.
  EXPECT_EQ(Column(20, false), "Total Files  =          3");
  EXPECT_EQ(Column(21, false), "Total Bytes  =     49,152");
  EXPECT_EQ(FreeRow(), "Bytes free = " + freeD + std::string(12 - freeD.size(), ' '));

  // Tab: the right window's one file in D:'s 4 KiB clusters; the free space stays D:'s.
  Turn(MakeKeyCode(ScanTab, '\t'));
  ASSERT_TRUE(RightWindowActive);
  EXPECT_EQ(Column(20, true), "Total Files  =          1");
  EXPECT_EQ(Column(21, true), "Total Bytes  =      4,096");
  EXPECT_EQ(FreeRow(), "Bytes free = " + freeD + std::string(12 - freeD.size(), ' '));

  // The right window to C:\: the free space becomes C:'s, its one file in 16 KiB clusters.
  Turn(MakeKeyCode(ScanF3, 0), {MakeKeyCode(0x2E, 'C')});
  ASSERT_EQ(Settings.RightPathSpec.View(), "C:\\*.*");
  EXPECT_EQ(Column(20, true), "Total Files  =          1");
  EXPECT_EQ(Column(21, true), "Total Bytes  =     16,384");
  EXPECT_EQ(FreeRow(), "Bytes free = " + freeC + std::string(12 - freeC.size(), ' '));

  // Back to the left window, which goes to D:\: the free space is still the right window's C:.
  Turn(MakeKeyCode(ScanTab, '\t'));
  ASSERT_FALSE(RightWindowActive);
  Turn(MakeKeyCode(ScanF3, 0), {MakeKeyCode(0x20, 'D')});
  ASSERT_EQ(Settings.LeftPathSpec.View(), "D:\\*.*");
  EXPECT_EQ(Column(20, false), "Total Files  =          0");
  EXPECT_EQ(FreeRow(), "Bytes free = " + freeC + std::string(12 - freeC.size(), ' '));
}

}  // namespace
