// One real run per ARC-format and PAK system, from the main loop's keys, with the build's own
// command processor and archiver programs: the tagged files become an archive that the
// system's own program then tests OK, and the extract driver gets the files back out of it.
#include <cstdlib>

#include "../drivers/driver_fixture.h"
#include "archivers/run_program.h"
#include "panels/file_list.h"

namespace driver_test {
namespace {

struct RealRun {
  std::uint8_t System;
  const char* Password;  // stored with "Use Password" on; "" for none
  const char* AddKey;
  const char* Archive;   // what the add command made in the right folder
  const char* TestCommand;  // the system's own integrity test of that archive
  const char* ExtractKey;
  const char* UnlockedTest = "";  // the same test without the password: must not pass
};

// Keys from the option menus: ARC "-a" and "-x"; ARCA "a", ARCE "x"; PKPAK "-a", PKUNPAK "-x";
// PAK "a" and "e".
const RealRun Runs[] = {
    {KindArc, "", "a", "WORK.ARC", "ARC t C:\\RIGHT\\WORK.ARC", "x"},
    {KindArc, "Se7ret", "a", "WORK.ARC", "ARC tgSe7ret C:\\RIGHT\\WORK.ARC", "x", "ARC t C:\\RIGHT\\WORK.ARC"},
    {KindArca, "", "a", "WORK.ARC", "ARCE C:\\RIGHT\\WORK.ARC /T", "x"},
    {KindPkpak, "", "a", "WORK.ARC", "PKUNPAK -t C:\\RIGHT\\WORK.ARC", "x"},
    {KindPkpak, "Se7ret", "a", "WORK.ARC", "PKUNPAK -tgSe7ret C:\\RIGHT\\WORK.ARC", "x", "PKUNPAK -t C:\\RIGHT\\WORK.ARC"},
    {KindPak, "", "a", "WORK.PAK", "PAK T C:\\RIGHT\\WORK.PAK", "e"},
    {KindPak, "Se7ret", "a", "WORK.PAK", "PAK T /GSe7ret C:\\RIGHT\\WORK.PAK", "e", "PAK T C:\\RIGHT\\WORK.PAK"},
};

const char* const FileNames[] = {"ONE.TXT", "THREE.DAT", "TWO.TXT"};

std::string Contents(const std::string& name) {
  if (name == "ONE.TXT") {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "A line of text that repeats, number " + std::to_string(i % 9) + ".\r\n";
    return text;
  }
  if (name == "TWO.TXT") return "second file\r\n";
  std::string bytes;
  std::uint32_t x = 7;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

class OtherDriversRealTest : public DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    dos_ = KSTR_DOS_DIR;
    for (const char* program : {"COMMAND.COM", "ARC.COM", "ARCA.COM", "ARCE.COM", "PKPAK.EXE", "PKUNPAK.EXE", "PAK.EXE"})
      if (!fs::exists(dos_ / program)) GTEST_SKIP() << program << " not built";
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("COMSPEC", (dos_ / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (dos_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    DriverFixture::TearDown();
  }
  // Start-up with the DOS folder as drive D:, on the DOS PATH.
  void StartReal(std::uint8_t system, const std::string& password) {
    Start(system);
    ASSERT_TRUE(DosInitHostWith("C=" + root_.string() + ";D=" + dos_.string(), "C:\\", 'C'));
    if (!password.empty()) {
      Settings.UsePassword = 1;
      Settings.Password = ScrambleText(password);
    }
  }
  // What a command printed, through the command processor's redirection.
  std::string Printed(const std::string& command) {
    fs::remove(root_ / "OUT.TXT");
    EXPECT_EQ(RunProgram(command + " >C:\\OUT.TXT"), 0);
    return ReadAll(root_ / "OUT.TXT");
  }
  fs::path dos_;
  std::string oldPath_;
};

TEST_F(OtherDriversRealTest, TaggedFilesBecomeAnArchiveTheProgramTestsAndExtracts) {
  for (const RealRun& run : Runs) {
    SCOPED_TRACE(std::string("system ") + std::to_string(run.System) + " password \"" + run.Password + "\"");
    TearDown();
    SetUp();
    for (const char* name : FileNames) AddFile("left", name, Contents(name));
    StartReal(run.System, run.Password);
    TagFirst(3);
    Command(ScanF1, std::string("WORK\r") + run.AddKey);
    const fs::path archive = root_ / "right" / run.Archive;
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(root_ / "left" / ResponseFileName));
    const std::string tested = Printed(run.TestCommand);
    for (const char* name : FileNames)
      EXPECT_NE(tested.find(std::string("Testing ") + name + " ... OK"), std::string::npos) << tested;
    EXPECT_NE(tested.find("3 members tested, 0 errors."), std::string::npos) << tested;
    // The password reached the archiver: without it the members do not test clean.
    if (*run.UnlockedTest) {
      const std::string locked = Printed(run.UnlockedTest);
      EXPECT_EQ(locked.find("3 members tested, 0 errors."), std::string::npos) << locked;
      EXPECT_NE(locked.find("Testing ONE.TXT ... failed"), std::string::npos) << locked;
    }

    // The archive alone in the left window, extracted by the driver into the empty right one.
    for (const char* name : FileNames) fs::remove(root_ / "left" / name);
    fs::rename(archive, root_ / "left" / run.Archive);
    StartReal(run.System, run.Password);
    Command(ScanF2, run.ExtractKey);
    for (const char* name : FileNames) EXPECT_EQ(ReadAll(root_ / "right" / name), Contents(name)) << name;
  }
}

}  // namespace
}  // namespace driver_test
