// Compressing and extracting from the keys in a real terminal: the archiver's run on the
// terminal as the DOS screen, the summary and its key, and the windows afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../common/scratch_folder.h"
#include "../common/program_in_tmux.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

namespace {

class ArchiveE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    root_ = kstr_test::MakeScratchFolder("kstr-arce2e");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "dest");
    std::ofstream(root_ / "src" / "one.txt") << "first file\n";
    std::ofstream(root_ / "src" / "two.txt") << std::string(5000, 't');
    std::ofstream(root_ / "src" / "three.dat", std::ios::binary) << std::string(300, '\x02');
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  std::unique_ptr<TmuxSession> Launch() {
    const std::string dos = KSTR_DOS_DIR;
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = kstr_test::ProgramEnv(
        root_, {"PATH=" + dos + ":" + (path ? path : "/usr/bin:/bin"), "COMSPEC=" + dos + "/COMMAND.COM"});
    auto session = std::make_unique<TmuxSession>(std::vector<std::string>{ARCHIVE_PROGRAM, "C:\\SRC", "C:\\DEST"}, env,
                                                 root_.string());
    return session;
  }

  fs::path root_;
};

TEST_F(ArchiveE2E, TagThreeCompressIntoWorkThenExtractItAgain) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"Space", "Space", "Space"});
  ASSERT_TRUE(k->WaitFor("Files Tagged =          3")) << k->Capture();
  k->SendKeys({"F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("WORK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendText("a");
  // PKZIP's own lines and the summary on the terminal, the DOS screen of the run.
  ASSERT_TRUE(k->WaitFor("Press any key to return to Kestrelon....")) << k->Capture();
  std::string dosScreen = k->Capture();
  EXPECT_NE(dosScreen.find("Updated 3 archive files."), std::string::npos) << dosScreen;
  EXPECT_NE(dosScreen.find("Time used was 00:"), std::string::npos) << dosScreen;
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("WORK     ZIP")) << k->Capture();
  EXPECT_EQ(std::system(("unzip -tqq '" + (root_ / "dest" / "WORK.ZIP").string() + "' >/dev/null").c_str()), 0);
  // The tags went with the run ("Keep file tags" is off).
  EXPECT_TRUE(k->WaitFor("Files Tagged =          0")) << k->Capture();
  EXPECT_FALSE(fs::exists(root_ / "src" / "KSTRRESP.$!$"));

  // Exchange the windows, then extract WORK.ZIP from the left window into SRC's folder.
  for (const char* name : {"one.txt", "two.txt", "three.dat"}) fs::remove(root_ / "src" / name);
  k->SendKeys({"F4"});
  ASSERT_TRUE(k->Row(3).rfind("╒═C:\\DEST\\*.*", 0) == 1 || k->WaitFor(" ╒═C:\\DEST\\*.*═")) << k->Capture();
  k->SendKeys({"Home"});  // taken as the window switch the exchange arranged: the left has the focus
  ASSERT_TRUE(k->WaitFor("Total Files  =          1")) << k->Capture();
  k->SendKeys({"F2"});
  ASSERT_TRUE(k->WaitFor("PKUNZIP Options")) << k->Capture();
  k->SendText("x");
  ASSERT_TRUE(k->WaitFor("Press any key to return to Kestrelon....")) << k->Capture();
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("TWO      TXT")) << k->Capture();
  // The files come back under their own names, which the window shows as DOS names.
  EXPECT_EQ(kstr_test::ReadAll(root_ / "src" / "two.txt"), std::string(5000, 't'));
  EXPECT_EQ(kstr_test::ReadAll(root_ / "src" / "one.txt"), "first file\n");
  EXPECT_EQ(kstr_test::ReadAll(root_ / "src" / "three.dat"), std::string(300, '\x02'));

  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

// A failing archiver's words stay on the screen until a key, on a DOS screen that shows that
// run alone: nothing of an earlier run is left above it.
TEST_F(ArchiveE2E, AFailingRunShowsItsOwnOutputAloneUntilAKey) {
  std::ofstream(root_ / "src" / "b.zip", std::ios::binary) << "PK\x03\x04 this is no archive";
  std::ofstream(root_ / "src" / "firstrun.txt") << "the first run's file\n";
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  // A first run that succeeds: FIRSTRUN.TXT into WORK.ZIP.
  k->SendKeys({"Down"});
  k->SendKeys({"F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("WORK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendText("a");
  ASSERT_TRUE(k->WaitFor("Press any key to return to Kestrelon....")) << k->Capture();
  ASSERT_NE(k->Capture().find("firstrun.txt"), std::string::npos) << k->Capture();
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("WORK     ZIP")) << k->Capture();
  // Then PKUNZIP tests B.ZIP, which is no archive.
  k->SendKeys({"Up"});
  k->SendKeys({"F2"});
  ASSERT_TRUE(k->WaitFor("PKUNZIP Options")) << k->Capture();
  k->SendText("t");
  ASSERT_TRUE(k->WaitFor("Press any key to return to Kestrelon....")) << k->Capture();
  const std::string dosScreen = k->Capture();
  EXPECT_NE(dosScreen.find("B.ZIP"), std::string::npos) << dosScreen;
  // No archive to read: PKUNZIP says what failed, the summary claims nothing beyond it.
  EXPECT_NE(dosScreen.find("The archiver call failed.\n"), std::string::npos) << dosScreen;
  EXPECT_EQ(dosScreen.find("firstrun"), std::string::npos) << dosScreen;
  EXPECT_EQ(dosScreen.find("Updated 1 archive files."), std::string::npos) << dosScreen;
  k->SendKeys({"Enter"});
  EXPECT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace
