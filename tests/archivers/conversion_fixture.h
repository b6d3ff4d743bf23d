// The real start-up and main loop on a headless screen over a temporary drive C: with the
// folders LEFT, RIGHT and WORK (the current directory, where the conversion makes "$!$"),
// the conversion command installed, and drive D: holding the command processor.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/read_all.h"
#include "app/convert_command.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "archive/member_table.h"
#include "archivers/archiver_profiles.h"
#include "core/file_list.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"

namespace conversion_test {

namespace fs = std::filesystem;

using kstr_test::ReadAll;

class ConversionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-conv");
    for (const char* folder : {"left", "right", "work"}) fs::create_directory(root_ / folder);
    std::ofstream(root_ / "work" / "KSTR.EXE") << "program";  // found in the current directory
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("KSTR_RECORD");
    kstr_test::RemoveScratchFolder(root_);
  }

  void AddFile(const std::string& folder, const std::string& name, const std::string& bytes = "x") {
    std::ofstream(root_ / folder / name, std::ios::binary) << bytes;
  }

  // COMSPEC is the command processor at the host path comspec; its folder becomes drive D:
  // and, with onPath, the DOS PATH.
  void Start(const fs::path& comspec, bool onPath, const char* leftStart = "C:\\LEFT",
             const char* rightStart = "C:\\RIGHT") {
    setenv("COMSPEC", comspec.c_str(), 1);
    setenv("PATH", onPath ? (comspec.parent_path().string() + ":" + oldPath_).c_str() : oldPath_.c_str(), 1);
    drives_ = "C=" + root_.string() + ";D=" + comspec.parent_path().string();
    Settings = kstr_test::HeadlessSettings(KindPkzip);
    Settings.LeftStartPath = leftStart;
    Settings.RightStartPath = rightStart;
    Settings.PauseAfterOps = 0;
    Settings.SoundOn = 0;
    Settings.SortType = 0;  // by name
    std::uint16_t count = kstr_test::StartHeadless({.Drives = drives_, .Dirs = "C:\\WORK"});
    MemberTable = MemberStore{};
    ASSERT_TRUE(AllocateMemberTable());
    // Start-up may have moved the current directory; the conversion works from C:\WORK.
    ASSERT_TRUE(DosInitHostWith(drives_, "C:\\WORK", 'C'));
    MainLoopStart(0, count);
    MainLoopTurn();
    ClearHeadlessConsoleCapture();
  }

  static std::uint16_t LeftPosition(const std::string& name) {
    for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i)
      if (EntryFileName(LeftPanel.Files[i - 1]) == name) return i;
    return 0;
  }
  // Tags these entries of the left window, as the tag keys leave them.
  static void Tag(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
      std::uint16_t i = LeftPosition(name);
      ASSERT_NE(i, 0) << name;
      TagFlags[i - 1] = 1;
    }
    ReapplyTags(LeftPanel.Count);
  }
  // A function key (7 to 10) in the main loop, with the keys its waits will read.
  static void Convert(int functionKey, int keysForWaits = 0) {
    QueueKey(MakeKeyCode(static_cast<std::uint8_t>(ScanF1 + functionKey - 1), 0));
    for (int k = 0; k < keysForWaits; ++k) QueueKey(MakeKeyCode(ScanEnter, 13));
    MainLoopTurn();
  }
  static bool Listed(const Panel& panel, const std::string& name) {
    for (std::uint16_t i = 1; i <= panel.Count; ++i)
      if (EntryFileName(panel.Files[i - 1]) == name) return true;
    return false;
  }
  static std::string Console() { return HeadlessConsoleCapture(); }

  fs::path root_;
  std::string oldPath_, drives_;
};

}  // namespace conversion_test
