#include "platform/run_program.h"

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/scratch_folder.h"
#include "../common/read_all.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keyboard_input.h"

namespace fs = std::filesystem;

namespace {

class RunProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-run");
    record_ = root_ / "record.txt";
    fs::path comspec = fs::path(RECORDING_COMSPEC);
    setenv("KSTR_RECORD", record_.c_str(), 1);
    setenv("COMSPEC", comspec.c_str(), 1);
    DosInitHostWith("C=" + root_.string() + ";D=" + comspec.parent_path().string());
    HeapInit();
    StartHeadlessScreen();
  }
  void TearDown() override {
    unsetenv("KSTR_RECORD");
    kstr_test::RemoveScratchFolder(root_);
  }
  std::string Record() { return kstr_test::ReadAll(record_); }
  fs::path root_, record_;
};

TEST_F(RunProgramTest, CommandTravelsPrivatelyAndIsCutAt124Characters) {
  std::string longCommand(130, 'X');
  for (size_t i = 0; i < longCommand.size(); ++i) longCommand[i] = static_cast<char>('A' + i % 26);
  EXPECT_EQ(RunProgram("PKZIP -a C:\\WORK.ZIP"), 0);
  EXPECT_EQ(RunProgram(longCommand), 0);
  EXPECT_EQ(Record(), "1|/C PKZIP -a C:\\WORK.ZIP\n1|/C " + longCommand.substr(0, 124) + "\n");
  EXPECT_EQ(CommandProcessorParameters(longCommand).size(), 127u);
}

TEST_F(RunProgramTest, TheChildsExitCodeComesBackBesideTheStatus) {
  int exitCode = -1;
  setenv("KSTR_EXIT", "7", 1);
  EXPECT_EQ(RunProgram("ARCE X.ARC /T", exitCode), 0);  // the child ran, and failed
  EXPECT_EQ(exitCode, 7);
  unsetenv("KSTR_EXIT");
  EXPECT_EQ(RunProgram("ARCE X.ARC /T", exitCode), 0);
  EXPECT_EQ(exitCode, 0);
  unsetenv("COMSPEC");
  exitCode = -1;
  EXPECT_EQ(RunProgram("DIR", exitCode), 2);
  EXPECT_EQ(exitCode, -1);  // nothing ran, nothing to tell
}

// Keys typed while the child ran (an Esc hoping to stop it) were meant for it: none is left to
// answer the program's next question. A child that could not start leaves the keys be.
TEST_F(RunProgramTest, KeysTypedWhileTheChildRanAreDropped) {
  DeliverKey(MakeKeyCode(ScanEsc, 27), 0);
  DeliverKey(MakeKeyCode(ScanEnter, 13), 0);
  ASSERT_EQ(BufferedKeys(), 2u);
  EXPECT_EQ(RunProgram("PKZIP -a C:\\WORK.ZIP"), 0);
  EXPECT_EQ(BufferedKeys(), 0u);
  EXPECT_FALSE(KeyWaiting());
  DeliverKey(MakeKeyCode(ScanEnter, 13), 0);
  unsetenv("COMSPEC");
  EXPECT_EQ(RunProgram("DIR"), 2);
  EXPECT_EQ(BufferedKeys(), 1u);
}

TEST_F(RunProgramTest, EmptyCommandStartsTheProcessorWithoutParameters) {
  EXPECT_EQ(RunProgram(""), 0);
  EXPECT_EQ(Record(), "1|<none>\n");
}

TEST_F(RunProgramTest, MissingCommandProcessorGivesFileNotFound) {
  unsetenv("COMSPEC");
  DosInitHostWith("C=" + root_.string());
  EXPECT_EQ(RunProgram("DIR"), 2);
  setenv("COMSPEC", (root_ / "NOPE.COM").c_str(), 1);
  EXPECT_EQ(RunProgram("DIR"), 2);
  EXPECT_EQ(Record(), "");
}

TEST_F(RunProgramTest, TooLittleMemoryForTheChild) {
  HeapInit(MinChildMemory - 1000);
  EXPECT_EQ(RunProgram("DIR"), -4);
  // An arena with nothing free at all does not stop the child (nothing to release, as on DOS).
  HeapInit(64);
  ASSERT_NE(GetMem(64), nullptr);
  EXPECT_EQ(RunProgram("DIR"), 0);
  EXPECT_EQ(Record(), "1|/C DIR\n");
}

TEST(EnvValue, UpperCasesTheNameAndComparesExactly) {
  setenv("KSTRTESTVAR", "value one", 1);
  setenv("kstrlower", "hidden", 1);
  DosInitHost();
  EXPECT_EQ(GetEnvValue("kstrtestvar"), "value one");
  EXPECT_EQ(GetEnvValue("KSTRTESTVAR="), "value one");
  EXPECT_EQ(GetEnvValue("KSTRTEST"), "");
  EXPECT_EQ(GetEnvValue("kstrlower"), "");  // written in lower case: not found, as on DOS
  unsetenv("KSTRTESTVAR");
  unsetenv("kstrlower");
}

// The batch timer reads the DOS clock; it must agree with the host's local time of day.
TEST(Clock, MillisecondsSinceMidnightFollowTheHostClock) {
  auto hostMs = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return std::int64_t(local.tm_hour) * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000 + now.tv_nsec / 1000000;
  };
  std::int64_t before = hostMs();
  std::int64_t ms = ClockMs();
  std::int64_t after = hostMs();
  if (after < before) GTEST_SKIP() << "midnight passed during the reading";
  EXPECT_EQ(ms % 10, 0);
  // Hundredths are cut, not rounded: the reading lies within 10 ms below the host's span.
  EXPECT_GE(ms, before - 10);
  EXPECT_LE(ms, after);
}

}  // namespace
