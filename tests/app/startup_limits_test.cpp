// Where start-up places the file lists, and with which limits: a limit the user saved is the
// limit in force, whether the lists go into the expanded-memory frame or not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../common/headless_start.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"

namespace fs = std::filesystem;

namespace {

class StartupLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-limits");
    fs::create_directories(root_ / "left");
    fs::create_directories(root_ / "right");
    std::ofstream(root_ / "KSTR.EXE") << "program";
    for (int i = 0; i < 900; ++i) std::ofstream(root_ / "left" / ("F" + std::to_string(i) + ".DAT")) << "x";
  }
  void TearDown() override {
    EmsConfigure(false, 0);
    kstr_test::RemoveScratchFolder(root_);
  }
  void Start(std::uint16_t filesEms, std::uint16_t dirsEms) {
    Settings = kstr_test::HeadlessSettings();
    Settings.FileLimitEms = filesEms;
    Settings.DirLimitEms = dirsEms;
    kstr_test::StartHeadless({.Drives = "C=" + root_.string(), .Ems = true, .EmsPages = 128});
  }
  fs::path root_;
};

TEST_F(StartupLimitsTest, TheSavedExpandedMemoryLimitsAreTheLimitsInForce) {
  struct Case {
    std::uint16_t Files, Dirs;
  };
  // The shipped limits fit the frame; 800 files beside 250 directories do not, and still
  // are what the user gets.
  for (const Case& c : {Case{500, 250}, Case{800, 250}, Case{750, 250}}) {
    SCOPED_TRACE(std::to_string(c.Files) + " files, " + std::to_string(c.Dirs) + " directories");
    Start(c.Files, c.Dirs);
    EXPECT_EQ(Settings.EmsInUse, 1);
    EXPECT_EQ(Settings.FileLimitInUse, c.Files);
    EXPECT_EQ(Settings.DirLimitInUse, c.Dirs);
    EXPECT_EQ(LeftPanel.Count, c.Files) << "900 files, the first of them listed";
    ASSERT_NE(RightPanel.Files, nullptr);
    ASSERT_NE(LeftPanel.DirList, nullptr);
    // Every list lies whole in its own storage: the last slots can be written.
    LeftPanel.DirList[std::size_t(c.Dirs) * DirSlotSize - 1] = 1;
    RightPanel.DirList[std::size_t(c.Dirs) * DirSlotSize - 1] = 1;
    RightPanel.Files[c.Files - 1].Mark = 1;
  }
}

}  // namespace
