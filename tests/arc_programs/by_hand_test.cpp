// The programs run by hand from a Linux shell: the words arrive in argv, and a Linux absolute
// path is a path wherever it stands (archive, files, target folder), never a switch. A target
// folder is taken as one with or without its trailing separator.
#include "program_fixture.h"

namespace {

struct HandCase {
  const char* Words;     // blank-separated; {R} stands for the drive's host folder
  const char* Produces;  // a file the run makes, relative to the drive
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.Words; }

class ByHandTest : public ArcProgramTest, public testing::WithParamInterface<HandCase> {
 protected:
  ChildResult RunByHand(const std::string& words) {
    std::vector<std::string> args;
    std::string program;
    for (size_t at = 0; at < words.size();) {
      size_t end = std::min(words.find(' ', at), words.size());
      std::string word = words.substr(at, end - at);
      for (size_t r; (r = word.find("{R}")) != std::string::npos;) word.replace(r, 3, root.string());
      if (program.empty()) program = word;
      else args.push_back(word);
      at = end + 1;
    }
    return RunChild(ProgramPath(program), args,
                    {{"KSTRDRIVES", "C=" + root.string()}, {"KSTRDOSDIRS", "C:\\WORK"}, {"KSTRDOSDRIVE", "C"}},
                    "", (root / "WORK").string());
  }
};

TEST_P(ByHandTest, LinuxPathsAndBareTargetFoldersWork) {
  ASSERT_EQ(Run(R"(ARC a C:\WORK\H.ARC B.TXT)").status, 0);
  ASSERT_EQ(Run(R"(PAK a C:\WORK\H.PAK B.TXT)").status, 0);
  ChildResult r = RunByHand(GetParam().Words);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(GetParam().Produces)) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, ByHandTest,
    testing::Values(HandCase{"ARC eo {R}/WORK/H.ARC {R}/OUT/*.*", "OUT/B.TXT"},
                    HandCase{"ARC eo {R}/WORK/H.ARC {R}/OUT", "OUT/B.TXT"},
                    HandCase{R"(ARC eo H.ARC C:\OUT)", "OUT/B.TXT"},
                    HandCase{"ARC a {R}/OUT/N.ARC {R}/WORK/A.TXT", "OUT/N.ARC"},
                    HandCase{"ARCA {R}/OUT/N.ARC {R}/WORK/A.TXT", "OUT/N.ARC"},
                    HandCase{"ARCE {R}/WORK/H.ARC {R}/OUT /R", "OUT/B.TXT"},
                    HandCase{"ARCE {R}/WORK/H.ARC {R}/OUT/", "OUT/B.TXT"},
                    HandCase{R"(ARCE H.ARC ..\OUT)", "OUT/B.TXT"},
                    HandCase{"PKPAK -a {R}/OUT/N.ARC {R}/WORK/A.TXT", "OUT/N.ARC"},
                    HandCase{"PKUNPAK {R}/WORK/H.ARC {R}/OUT", "OUT/B.TXT"},
                    HandCase{"PKUNPAK -x {R}/WORK/H.ARC {R}/OUT/", "OUT/B.TXT"},
                    HandCase{"PAK a {R}/OUT/N {R}/WORK/A.TXT", "OUT/N.PAK"},
                    HandCase{"PAK E /WA {R}/WORK/H.PAK {R}/OUT", "OUT/B.TXT"},
                    HandCase{R"(PAK E /WA H.PAK C:\OUT)", "OUT/B.TXT"}));

// Listing and testing with the archive as a Linux path: what the archive holds is shown.
TEST_F(ByHandTest, ListAndTestTakeALinuxArchivePath) {
  ASSERT_EQ(Run(R"(ARC a C:\WORK\H.ARC B.TXT)").status, 0);
  for (const char* words : {"ARC l {R}/WORK/H.ARC", "ARCE {R}/WORK/H.ARC /T", "PKUNPAK -t {R}/WORK/H.ARC",
                            "PKPAK -vc {R}/WORK/H.ARC", "PAK V {R}/WORK/H.ARC", "PAK T {R}/WORK/H.ARC"}) {
    ChildResult r = RunByHand(words);
    EXPECT_EQ(r.status, 0) << words << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("B.TXT"), std::string::npos) << words << "\n" << r.out << r.err;
  }
}

}  // namespace
