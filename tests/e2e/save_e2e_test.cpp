// Save to Disk in a real terminal, on a copy of the installed program: whatever the settings
// name the program, it starts again after a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../common/program_in_tmux.h"
#include "../common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class SaveE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    root_ = kstr_test::MakeScratchFolder("kstr-save-e2e");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "work");
    // The launcher and its DOS folder, copied: the save rewrites a program of this test only.
    const fs::path launcher(KSTR_LAUNCHER);
    fs::copy(launcher.parent_path() / "dos", root_ / "dos", fs::copy_options::recursive);
    fs::copy_file(launcher, root_ / "kestrelon");
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  std::unique_ptr<TmuxSession> Launch() {
    return kstr_test::LaunchInTmux({(root_ / "kestrelon").string()}, kstr_test::ProgramEnv(root_, {"SHELL=/bin/sh"}),
                                   root_ / "work");
  }

  fs::path root_;
};

TEST_F(SaveE2E, AnExecNameSavedToDiskStillStartsTheProgram) {
  auto k = Launch();
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  // Config, eXec file name: a name no file has.
  k->SendKeys({"/", "C", "X"});
  ASSERT_TRUE(k->WaitFor(" Program File Name ")) << k->Capture();
  k->SendText("FOO");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("eXec file name      FOO")) << k->Capture();
  k->SendKeys({"S"});
  ASSERT_TRUE(k->WaitFor("Defaults saved to")) << k->Capture();
  k->SendKeys({"Enter"});
  k->SendKeys({"Escape"});
  k->SendKeys({"M-x"});
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 0")) << k->Capture();
  k.reset();

  // The next start: the windows, and the saved name still in the settings.
  auto again = Launch();
  ASSERT_TRUE(again->WaitFor("Total Files")) << again->Capture();
  EXPECT_EQ(again->Capture().find("Cannot locate"), std::string::npos);
  again->SendKeys({"/", "C"});
  EXPECT_TRUE(again->WaitFor("eXec file name      FOO")) << again->Capture();
  again->SendKeys({"Escape", "M-x"});
  EXPECT_TRUE(again->WaitFor("SESSION ENDED 0")) << again->Capture();
}

}  // namespace
