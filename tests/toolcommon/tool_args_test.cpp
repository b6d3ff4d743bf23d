// The DOS command line of an outside program: private channel or argv, and "@lists".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run_child.h"
#include "../common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class ToolArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kstr_test::MakeScratchFolder("toolcommon_args");
    fs::create_directories(dir / "sub");
    env = {{"KSTRDRIVES", "C=" + dir.string()}, {"KSTRDOSDIRS", "C:\\"}, {"KSTRDOSDRIVE", "C"}};
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(dir); }
  // Works on a copy of env, so a private line set for one call is not seen by the next. An empty
  // privateLine leaves KSTRCMDLINE unset, which makes the child take its words from args.
  ChildResult Probe(const std::vector<std::string>& args, const std::string& privateLine) {
    auto e = env;
    if (!privateLine.empty()) e.push_back({"KSTRCMDLINE", privateLine});
    return RunChild(TOOLCOMMON_PROBE, args, e, "", dir.string());
  }
  fs::path dir;
  std::vector<std::pair<std::string, std::string>> env;
};

TEST_F(ToolArgsTest, PrivateLineWinsOverArgvAndSplitsOnBlanks) {
  // The private line carries what argv must not show (a password); argv is then ignored.
  ChildResult r = Probe({"shown"}, "-xgSECRET  C:\\A.ARC\tC:\\OUT");
  EXPECT_EQ(r.out, "[-xgSECRET][C:\\A.ARC][C:\\OUT]\n");
  EXPECT_EQ(Probe({"eo", "A.ARC", "C:\\OUT\\*.*"}, "").out, "[eo][A.ARC][C:\\OUT\\*.*]\n");
}

TEST_F(ToolArgsTest, AQuotedWordIsOneNameAndAQuoteInsideAWordIsKept) {
  ChildResult r = Probe({}, "-xg\"pw A.ARC \"MY FILE.TXT\" \"C:\\OUT\\A B\"  \"OPEN END");
  // A quote groups words only where a word begins, so -xg"pw keeps its quote. One that is never
  // closed runs to the end of the line.
  EXPECT_EQ(r.out, "[-xg\"pw][A.ARC][MY FILE.TXT][C:\\OUT\\A B][OPEN END]\n");
}

TEST_F(ToolArgsTest, ListFilesAreReadInPlaceRelativeOrAbsolute) {
  // The blank line in this list must not become an empty argument.
  std::ofstream(dir / "KSTRRESP.$!$") << "ONE.TXT\r\n\r\nTWO.TXT\r\n";
  std::ofstream(dir / "sub" / "L.LST") << "THREE\n";
  ChildResult r = Probe({}, "-a X.ARC @KSTRRESP.$!$ @C:\\SUB\\L.LST LAST");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[-a][X.ARC][ONE.TXT][TWO.TXT][THREE][LAST]\n");
}

TEST_F(ToolArgsTest, MissingListIsAnErrorNamingIt) {
  ChildResult r = Probe({}, "-a X.ARC @NOLIST.LST");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("error 2 on NOLIST.LST"), std::string::npos) << r.out;
}

}  // namespace
