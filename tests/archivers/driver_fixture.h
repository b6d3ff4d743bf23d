// The real start-up and main loop on a headless screen over a temporary drive C: (folders
// LEFT and RIGHT), with the archive commands installed and COMSPEC pointed at a recorder of
// the command lines it is given. The recorder also keeps the response file as it was at each
// call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../common/headless_start.h"
#include "../common/read_all.h"
#include "../archive/archive_fixture.h"
#include "app/archive_commands.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "archive/archive_directory.h"
#include "archive/member_table.h"
#include "viewer/viewer.h"
#include "archivers/archiver_profiles.h"
#include "archivers/response_file.h"
#include "core/file_list.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "core/archive_run.h"

namespace driver_test {

namespace fs = std::filesystem;

using kstr_test::ReadAll;

// A ZIP or ARC archive of three one-byte members M1.TXT, M2.TXT and M3.TXT.
inline std::string ArchiveWithThreeMembers(bool zip) {
  using namespace archive_test;
  Bytes bytes;
  if (zip) {
    Bytes body = Joined({ZipLocal({.Name = "M1.TXT", .Data = "1"}), ZipLocal({.Name = "M2.TXT", .Data = "2"}),
                         ZipLocal({.Name = "M3.TXT", .Data = "3"})});
    bytes = Joined({body, ZipEnd(static_cast<std::uint32_t>(body.size()))});
  } else {
    bytes = ArcArchive({{.Name = "M1.TXT", .Size = 1, .Stored = "1"},
                        {.Name = "M2.TXT", .Size = 1, .Stored = "2"},
                        {.Name = "M3.TXT", .Size = 1, .Stored = "3"}});
  }
  return std::string(bytes.begin(), bytes.end());
}

// The ways an archive command meets its files: adding with files tagged (the name dialog
// answered "WORK"), with single archives, with a hot archive; extracting with archives
// tagged, and with members tagged in the viewer.
enum class Way { Files, Single, Hot, Archives, Members };
constexpr const char* WayNames[] = {"files", "single", "hot", "archives", "members"};

class DriverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-drv");
    fs::create_directory(root_ / "left");
    fs::create_directory(root_ / "right");
    std::ofstream(root_ / "KSTR.EXE") << "program";
    record_ = root_ / "record.txt";
    setenv("KSTR_RECORD", record_.c_str(), 1);
    setenv("KSTR_WATCH", (root_ / "left" / ResponseFileName).c_str(), 1);
    setenv("COMSPEC", COMMAND_RECORDER, 1);
  }
  void TearDown() override {
    unsetenv("KSTR_RECORD");
    unsetenv("KSTR_WATCH");
    unsetenv("KSTR_FAIL");
    unsetenv("KSTR_FAIL_STATUS");
    kstr_test::RemoveScratchFolder(root_);
  }

  void AddFile(const std::string& folder, const std::string& name, const std::string& bytes = "x") {
    std::ofstream(root_ / folder / name, std::ios::binary) << bytes;
  }

  // Start-up with PKZIP active, no pauses and no sounds, then the loop's first turn.
  void Start(std::uint8_t system = KindPkzip) {
    Settings = kstr_test::HeadlessSettings(system);
    Settings.PauseAfterOps = 0;
    Settings.SoundOn = 0;
    Settings.SortType = 0;  // by name
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + root_.string() + ";D=" + dosFolder_.string()});
    MemberTable = MemberStore{};
    ASSERT_TRUE(AllocateMemberTable());
    ArchiveRun = {};
    CheckedArchive = "";
    CheckedArchiveProposed = false;
    ResponseFile = "";
    ClearHeadlessConsoleCapture();
    InstallArchiveCommandHooks();
    MainLoopStart(0, count);
    MainLoopTurn();
  }

  // Runs the menu item the keys choose, one way, on ONE.TXT and TWO.TXT (adding) or on the
  // archives A and B of three members (extracting; members M1 and M3 tagged in A), with the
  // password stored and "Use Password" on when one is given.
  void RunItem(std::uint8_t system, Way way, const std::string& keys, const char* password = nullptr) {
    const std::string ext = system == KindPak ? ".PAK" : system == KindPkzip ? ".ZIP" : ".ARC";
    if (way == Way::Archives || way == Way::Members) {
      AddFile("left", "A" + ext, ArchiveWithThreeMembers(system == KindPkzip));
      AddFile("left", "B" + ext, ArchiveWithThreeMembers(system == KindPkzip));
    } else {
      AddFile("left", "ONE.TXT");
      AddFile("left", "TWO.TXT");
    }
    Start(system);
    if (password) {
      Settings.UsePassword = 1;
      Settings.Password = ScrambleText(password);
    }
    switch (way) {
      case Way::Files:
        TagFirst(2);
        Command(ScanF1, "WORK\r" + keys);
        break;
      case Way::Single:
        TagFirst(2);
        Command(ScanS, keys, ShiftAlt);
        break;
      case Way::Hot:
        Settings.HotArchive = "C:\\RIGHT\\HOT" + ext;
        Settings.HotArchiveSet = 1;
        TagFirst(2);
        Command(ScanF1, keys);
        break;
      case Way::Archives:
        TagFirst(2);
        Command(ScanF2, keys);
        break;
      case Way::Members:
        ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A" + ext), 3);
        MemberTable.Tags[0] = 1;
        MemberTable.Tags[2] = 1;
        ArchiveRun.TaggedCount = 2;
        ArchiveRun.MemberCount = 3;
        CheckedArchive = "C:\\LEFT\\A" + ext;
        Command(ScanF2, keys);
        EXPECT_EQ(ArchiveRun.TaggedCount, 0);  // the command untags the members it took
        break;
    }
  }

  static void Key(std::uint8_t scan, std::uint8_t ch = 0, std::uint8_t shift = 0) {
    QueueKey(MakeKeyCode(scan, ch), shift);
  }
  // Ordinary characters; ESC and CR stand for those keys, and "\x19" for the Down key.
  static void Type(const std::string& keys) {
    for (char c : keys) {
      if (c == '\x19')
        Key(ScanDown);
      else if (c == '\x1b')
        Key(ScanEsc, 27);
      else if (c == '\r')
        Key(ScanEnter, 13);
      else
        QueueKeys(std::string(1, c));
    }
  }
  // One loop turn for a command key with the keys its dialogs and menus will read.
  static void Command(std::uint8_t scan, const std::string& then = "", std::uint8_t shift = 0) {
    Key(scan, 0, shift);
    Type(then);
    MainLoopTurn();
  }
  static void TagFirst(int count) {
    for (int i = 0; i < count; ++i) {
      Key(ScanSpace, ' ');
      MainLoopTurn();
    }
  }

  // What the recorder shows for these commands: the parameter text "/C " and the command.
  static std::string Calls(std::initializer_list<std::string> commands) {
    std::string text;
    for (const std::string& command : commands) text += "/C " + command + "\n";
    return text;
  }
  std::string Record() const { return ReadAll(record_); }
  std::string Watched() const { return ReadAll(record_.string() + ".watch"); }
  bool ResponseFileLeft() const { return fs::exists(root_ / "left" / ResponseFileName); }

  // Drive D: holds the command processor (and, for the real programs, the archivers).
  fs::path root_, record_, dosFolder_ = fs::path(COMMAND_RECORDER).parent_path();
};

}  // namespace driver_test
