// The console prompt and the printer channel, run in a child process (the probe) so that
// standard input is a pipe and KSTRLPT1 and HOME are the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "run_child.h"
#include "../common/scratch_folder.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

namespace {

TEST(AskYesNo, AnswersFromStandardInputWhenItIsNotATerminal) {
  struct Case {
    const char* input;
    const char* answer;
  } cases[] = {{"y\n", "[yes]"}, {"Yes\r\n", "[yes]"}, {"\n\n  n\n", "[no]"}, {"", "[no]"}, {"q\n", "[no]"}};
  for (const Case& c : cases) {
    ChildResult r = RunChild(TOOLCOMMON_PROBE, {"ask", "Overwrite X.TXT (Y/N)? "}, {}, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Overwrite X.TXT (Y/N)? "), std::string::npos);
    EXPECT_NE(r.out.find(c.answer), std::string::npos) << "input " << c.input << " gave " << r.out;
  }
}

TEST(ReadConsoleLine, CutsAtTheLimitAndSeesTheEnd) {
  EXPECT_NE(RunChild(TOOLCOMMON_PROBE, {"line", "5"}, {}, "abcdefgh\r\n").out.find("[got:abcde]"), std::string::npos);
  EXPECT_NE(RunChild(TOOLCOMMON_PROBE, {"line", "5"}, {}, "").out.find("[eof:]"), std::string::npos);
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kstr_test::MakeScratchFolder("toolcommon_lpt");
    fs::create_directories(dir);
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(dir); }
  fs::path dir;
};

TEST_F(PrinterTest, DefaultDestinationIsMadeWithItsFolderAndAppended) {
  std::vector<std::pair<std::string, std::string>> env{
      {"HOME", dir.string()}, {"KSTRLPT1", ""}, {"XDG_STATE_HOME", ""}};
  fs::path file = dir / ".local/state/kestrelon/lpt1.txt";
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"status"}, env).out, "90\n");
  EXPECT_FALSE(fs::exists(file));  // asking the status creates nothing
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"print", "one"}, env).out, "printed\n");
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"print", "two", ""}, env).out, "printed\n");
  EXPECT_EQ(kstr_test::ReadAll(file), "one\r\ntwo\r\n\r\n");
  // The state folder of the base directory convention, when set, holds it instead.
  env[2].second = (dir / "state").string();
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"print", "three"}, env).out, "printed\n");
  EXPECT_EQ(kstr_test::ReadAll(dir / "state/kestrelon/lpt1.txt"), "three\r\n");
}

TEST_F(PrinterTest, UnwritableFileIsNotReady) {
  // A plain file where the folder should be: not writable whatever rights the test has.
  std::ofstream(dir / "plain") << "x";
  std::vector<std::pair<std::string, std::string>> env{{"KSTRLPT1", (dir / "plain" / "out.prn").string()}};
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"status"}, env).out, "08\n");
  ChildResult r = RunChild(TOOLCOMMON_PROBE, {"print", "x"}, env);
  EXPECT_EQ(r.out, "failed\n");
  EXPECT_NE(r.status, 0);
}

TEST_F(PrinterTest, PipeRunsTheCommandDirectlyWithoutAShell) {
  // A shell would redirect at ">"; run directly, tee gets the whole word as one file name.
  std::string word = (dir / "out>redir").string();
  std::vector<std::pair<std::string, std::string>> env{{"KSTRLPT1", "|tee " + word}};
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"status"}, env).out, "90\n");
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"print", "line 1", "$(echo x)"}, env, "", dir.string()).out, "printed\n");
  EXPECT_EQ(kstr_test::ReadAll(word), "line 1\r\n$(echo x)\r\n");
  EXPECT_FALSE(fs::exists(dir / "redir"));
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(PrinterTest, MissingPrinterProgramIsNotReadyAndDoesNotHang) {
  std::vector<std::pair<std::string, std::string>> env{{"KSTRLPT1", "|no-such-printer-program -x"}};
  EXPECT_NE(RunChild(TOOLCOMMON_PROBE, {"status"}, env).out, "90\n");
  EXPECT_EQ(RunChild(TOOLCOMMON_PROBE, {"print", "x"}, env).out, "failed\n");
  // A program that ends at once: the writes fail, the process is not killed by SIGPIPE.
  std::vector<std::pair<std::string, std::string>> quits{{"KSTRLPT1", "|true"}};
  std::vector<std::string> many(2000, std::string(100, 'x'));
  many.insert(many.begin(), "print");
  ChildResult r = RunChild(TOOLCOMMON_PROBE, many, quits);
  EXPECT_LT(r.status, 128);
}

}  // namespace
