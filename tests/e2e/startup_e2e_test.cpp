// kestrelon in a real terminal over fixture folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../common/program_in_tmux.h"
#include "../common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// LIST hands text to the host pager; less where it is installed, else LIST pages by itself.
std::string Pager() { return std::system("command -v less >/dev/null 2>&1") == 0 ? "less" : "none-here"; }

// Each test gets a folder of its own with known files and a program started over it. The test
// bodies wait for "Total Files" before sending the first key, so that no key arrives before the
// windows are drawn.
class KestrelonE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    root_ = kstr_test::MakeScratchFolder("kstr-e2e");
    // A fatal failure here keeps the test body from running. With an empty root_ the paths below
    // would be relative and the files would land in the current folder.
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "dest");
    // The size is checked on screen later: 1234567 bytes must appear as "1,234,567*".
    std::ofstream(root_ / "src" / "big.dat", std::ios::binary) << std::string(1234567, 'b');
    std::ofstream(root_ / "src" / "small.txt") << "hello\n";
    // An archive without members: the 4-byte end record signature and 18 zero bytes make the 22
    // bytes of an empty ZIP. The zeros need a std::string, since a plain literal would stop at the
    // first NUL.
    std::ofstream(root_ / "dest" / "old.zip", std::ios::binary) << "PK\x05\x06" << std::string(18, '\0');
  }
  // gtest calls this after a skipped or failed SetUp too, when root_ may still be empty. The tests
  // hold their session in a local, which is destroyed before the folder goes.
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  // The launcher as a user starts it, with a home of its own; the DOS folder lies on Z: (the
  // host root).
  std::unique_ptr<TmuxSession> Launch() {
    // The first folder fills the left window, the second the right. Drive C: lies on root_, so
    // C:\SRC is root_/src.
    return kstr_test::LaunchInTmux({KSTR_LAUNCHER, "C:\\SRC", "C:\\DEST"},
                                   kstr_test::ProgramEnv(root_, {"PAGER=" + Pager(), "SHELL=/bin/sh"}), root_);
  }

  // Empty until SetUp has made the folder.
  fs::path root_;
};

TEST_F(KestrelonE2E, ShowsBothWindowsAndTheStatusPanelThenQuitsCleanly) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  std::string screen = k->Capture();
  EXPECT_NE(k->Row(1).find("Kestrelon"), std::string::npos) << screen;
  EXPECT_NE(k->Row(2).find("Alt-X to quit"), std::string::npos) << screen;
  EXPECT_NE(k->Row(3).find("╒═C:\\SRC\\*.*"), std::string::npos) << screen;
  EXPECT_NE(k->Row(3).find("╒═C:\\DEST\\*.*"), std::string::npos) << screen;
  // The windows show DOS names in upper case, padded to eight columns with a space before the
  // extension.
  EXPECT_NE(screen.find("BIG      DAT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1,234,567*"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SMALL    TXT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("OLD      ZIP"), std::string::npos) << screen;
  // Counts the left window alone: its two files, without OLD.ZIP on the right.
  EXPECT_NE(screen.find("Total Files  =          2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Slash (/ or \\) key for menu"), std::string::npos) << screen;
  EXPECT_EQ(k->PaneFormat("#{alternate_on}"), "1");

  k->SendKeys({"M-x"});
  // The 0 is the program's exit status. The pane must have reached this line before the terminal
  // state below is read, or the program could still hold the screen.
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
  // The terminal is the shell's again: normal screen, cursor shown.
  EXPECT_EQ(k->PaneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(k->PaneFormat("#{cursor_flag}"), "1");
}

TEST_F(KestrelonE2E, TaggingAndSwitchingWindowsByKeys) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  k->SendKeys({"Space"});
  ASSERT_TRUE(k->WaitFor("Files Tagged =          1")) << k->Capture();
  k->SendKeys({"Tab"});
  // The right window has the focus: the tagged figures give way to the right window's totals.
  ASSERT_TRUE(k->WaitFor("Total Files  =          1")) << k->Capture();
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace

namespace {

TEST_F(KestrelonE2E, EnterOnATextFileShowsItThroughListAndComesBack) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  std::string before = k->Capture();
  // SMALL.TXT is the second entry of the left window.
  k->SendKeys({"Down", "Enter"});
  // "hello" is the content of small.txt, which the windows never show, so it can only come from
  // the pager.
  ASSERT_TRUE(k->WaitFor("hello")) << k->Capture();
  EXPECT_EQ(k->Capture().find("Total Files"), std::string::npos);  // the pager has the terminal
  k->SendKeys({"q"});
  // This text was just seen to be gone, so finding it again means the windows were redrawn.
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  EXPECT_NE(k->Capture().find("SMALL    TXT"), std::string::npos);
  EXPECT_EQ(k->PaneFormat("#{alternate_on}"), "1");
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace

namespace {

TEST_F(KestrelonE2E, TheDosItemOpensAShellAndExitReturnsToTheBar) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  k->SendKeys({"/"});
  ASSERT_TRUE(k->WaitFor("Kestrelon Commands")) << k->Capture();
  EXPECT_NE(k->Row(22).find("Archive    UnArchive   Options   DOS"), std::string::npos) << k->Capture();
  k->SendKeys({"D"});
  ASSERT_TRUE(k->WaitFor("Use EXIT to return to Kestrelon.")) << k->Capture();
  // The typed line shows the expression, not its result. Only a shell that evaluates 6*7 prints
  // shell-42, so the wait below cannot match the echo of the keys.
  k->SendText("echo shell-$((6*7))");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("shell-42")) << k->Capture();
  k->SendText("exit");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("Exit Kestrelon temporarily to DOS.")) << k->Capture();
  EXPECT_NE(k->Capture().find("SMALL    TXT"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace

namespace {

TEST_F(KestrelonE2E, TheCreateDirectoryDialogTakesTypedInput) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  k->SendKeys({"F5"});
  ASSERT_TRUE(k->WaitFor("ROOT")) << k->Capture();
  // IC is tmux's name for the Insert key.
  k->SendKeys({"IC"});
  ASSERT_TRUE(k->WaitFor(" Create Directory ")) << k->Capture();
  k->SendText("C:\\SRC\\NEWDIR");
  k->SendKeys({"Enter"});
  // The folder itself and its row in the tree, not the typed text, which stood there before Enter.
  auto deadline = std::chrono::steady_clock::now() + TmuxSession::kPatience;
  while (!fs::is_directory(root_ / "src" / "NEWDIR") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The loop also ends at the deadline, so the folder is checked once more here.
  ASSERT_TRUE(fs::is_directory(root_ / "src" / "NEWDIR")) << k->Capture();
  EXPECT_TRUE(k->WaitFor("NEWDIR ")) << k->Capture();
  k->SendKeys({"F5", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace

namespace {

TEST_F(KestrelonE2E, EnterOnAnArchiveListsItsMembers) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP zip is not installed";
  std::ofstream(root_ / "dest" / "alpha.txt") << "alpha\n";
  std::ofstream(root_ / "dest" / "beta.txt") << "beta\n";
  // Runs before the launch, so the first listing already has the archive. The cd keeps folder
  // names out of the members, and the rm leaves just the two archives, so that End lands on
  // PACK.ZIP. The && chain makes a failed step show in the exit status.
  std::string make =
      "cd '" + (root_ / "dest").string() + "' && zip -q PACK.ZIP alpha.txt beta.txt && rm alpha.txt beta.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  // The right window lists OLD.ZIP and PACK.ZIP.
  k->SendKeys({"Tab", "End", "Enter"});
  // The loose files are deleted, so this name can only come from inside the archive.
  ASSERT_TRUE(k->WaitFor("alpha.txt")) << k->Capture();
  EXPECT_NE(k->Capture().find("beta.txt"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape"});
  ASSERT_TRUE(k->WaitFor("PACK     ZIP")) << k->Capture();
  EXPECT_EQ(k->Capture().find("alpha.txt"), std::string::npos) << k->Capture();
  k->SendKeys({"M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace

namespace {

TEST_F(KestrelonE2E, TaggedFilesBecomeAZipThatListsItsMembers) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files"));
  // Space tags an entry and moves on to the next, so two of them tag both files before F1 starts
  // the archiving.
  k->SendKeys({"Space", "Space", "F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  // Typed without extension or folder, yet the result is WORK.ZIP in C:\DEST, the other window's
  // folder.
  k->SendText("WORK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendKeys({"Enter"});  // "-a  Add to archive"
  ASSERT_TRUE(k->WaitFor("Press any key")) << k->Capture();
  k->SendKeys({"x"});
  ASSERT_TRUE(k->WaitFor("WORK     ZIP")) << k->Capture();
  // A second opinion from outside the program: unzip -t reads every member, checks its CRC and
  // exits with 0 when all match.
  std::string test = "unzip -tq '" + (root_ / "dest" / "WORK.ZIP").string() + "' >/dev/null";
  EXPECT_EQ(std::system(test.c_str()), 0);
  // The new archive is the right window's second entry; Enter lists its two members, under
  // the files' own names.
  k->SendKeys({"Tab", "End", "Enter"});
  // The full path tells the member listing from the file window, whose title ends in *.* instead.
  ASSERT_TRUE(k->WaitFor("C:\\DEST\\WORK.ZIP")) << k->Capture();
  // Lower case here shows that the archive stores the host's names, not the upper-case form of the
  // windows.
  EXPECT_NE(k->Capture().find("big.dat"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Capture().find("small.txt"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape", "M-x"});
  EXPECT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
}

}  // namespace
