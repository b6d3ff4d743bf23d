// The programs run by hand from a Linux shell: the words arrive in argv, and a Linux absolute
// path is a path wherever it stands (archive, files, target folder), never a switch. A target
// folder is taken as one with or without its trailing separator.
#include <algorithm>

#include "program_fixture.h"

namespace {

struct HandCase {
  const char* Words;     // blank-separated; {R} stands for the drive's host folder
  const char* Produces;  // a file the run makes, relative to the drive
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.Words; }

class ByHandTest : public ArcProgramTest, public testing::WithParamInterface<HandCase> {
 protected:
  // Every file and folder on the drive, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  ChildResult RunByHand(const std::string& words) {
    std::vector<std::string> args;
    std::string program;
    for (size_t at = 0; at < words.size();) {
      size_t end = std::min(words.find(' ', at), words.size());
      std::string word = words.substr(at, end - at);
      for (size_t r; (r = word.find("{R}")) != std::string::npos;) word.replace(r, 3, root.string());
      if (program.empty())
        program = word;
      else
        args.push_back(word);
      at = end + 1;
    }
    return RunChild(ProgramPath(program), args,
                    {{"KSTRDRIVES", "C=" + root.string()}, {"KSTRDOSDIRS", "C:\\WORK"}, {"KSTRDOSDRIVE", "C"}}, "",
                    (root / "WORK").string());
  }
};

TEST_P(ByHandTest, LinuxPathsAndBareTargetFoldersWork) {
  ASSERT_EQ(Run(R"(ARC a C:\WORK\H.ARC B.TXT)").status, 0);
  ASSERT_EQ(Run(R"(PAK a C:\WORK\H.PAK B.TXT)").status, 0);
  ChildResult r = RunByHand(GetParam().Words);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(GetParam().Produces)) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ByHandTest,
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

// The name of a new archive, by all five writers: a Linux path or a bare name gives the name
// as typed (the default extension in its case), a DOS path gives the DOS name.
TEST_F(ByHandTest, NewArchiveNamesKeepTheCaseOfALinuxPath) {
  struct Writer {
    const char* Command;
    const char* Extension;  // the default one, in upper case
  };
  const Writer writers[] = {
      {"PKZIP -a", "ZIP"}, {"ARC a", "ARC"}, {"ARCA", "ARC"}, {"PKPAK -a", "ARC"}, {"PAK A", "PAK"}};
  for (const Writer& writer : writers) {
    std::string ext = writer.Extension, lower = ext;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::pair<std::string, std::string> cases[] = {
        {"rel_x", "WORK/rel_x." + lower},
        {"{R}/OUT/abs_x", "OUT/abs_x." + lower},
        {"{R}/OUT/Long-Linux_name.Tar", "OUT/Long-Linux_name.Tar"},
        {R"(C:\OUT\dos_x)", "OUT/DOS_X." + ext},
        {R"(..\OUT\up_x.y)", "OUT/UP_X.Y"},
    };
    for (const auto& [word, made] : cases) {
      ResetTree();
      const std::string line = std::string(writer.Command) + " " + word + " B.TXT";
      ChildResult r = RunByHand(line);
      EXPECT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
      const std::string folder = made.substr(0, made.find('/'));
      std::vector<std::string> names;
      for (auto& e : fs::directory_iterator(root / folder))
        names.push_back(folder + "/" + e.path().filename().string());
      std::sort(names.begin(), names.end());
      std::vector<std::string> expected{made};
      if (folder == "WORK") expected = {"WORK/A.TXT", "WORK/B.TXT", "WORK/C.DAT", "WORK/README", made};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected) << line;
    }
  }
}

// Help from a shell: every one of the eight programs answers "--help" and "-h" with its usage
// on standard output and status 0, the bare name with its usage and status 2, and a word that
// begins with "--" is refused as an option, never taken for an archive. None of these writes.
TEST_F(ByHandTest, HelpAndLongOptionsWriteNothing) {
  const char* programs[] = {"PKZIP", "PKUNZIP", "ARC", "ARCA", "ARCE", "PKPAK", "PKUNPAK", "PAK"};
  const std::vector<std::string> before = Listing();
  for (const char* program : programs) {
    const std::string name = program;
    for (const char* help : {" --help", " -h", " --HELP", " -H"}) {
      ChildResult r = RunByHand(name + help);
      EXPECT_EQ(r.status, 0) << name << help << "\n" << r.out << r.err;
      EXPECT_EQ(r.out.rfind("Usage: " + name + " ", 0), 0u) << name << help << "\n" << r.out;
      EXPECT_EQ(r.err, "") << name << help;
    }
    ChildResult bare = RunByHand(name);
    EXPECT_EQ(bare.status, 2) << name;
    EXPECT_NE(bare.out.find("Usage: " + name + " "), std::string::npos) << name << "\n" << bare.out;
    // The option where the command or the archive stands.
    for (const std::string& words : {name + " --frob A.TXT", name + " --frob"}) {
      ChildResult r = RunByHand(words);
      EXPECT_EQ(r.status, 2) << words << "\n" << r.out << r.err;
      EXPECT_NE(r.out.find("Usage: " + name + " "), std::string::npos) << words << "\n" << r.out << r.err;
    }
  }
  // The option as the archive after a command.
  for (const char* words : {"PKZIP -a --frob A.TXT", "PKUNZIP -t --frob", "ARC a --frob A.TXT", "PKPAK -a --frob A.TXT",
                            "PAK A --frob A.TXT", "ARC x --frob", "PKUNPAK -x --frob", "PAK E --frob"}) {
    ChildResult r = RunByHand(words);
    EXPECT_EQ(r.status, 2) << words << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("--frob"), std::string::npos) << words << "\n" << r.out << r.err;
  }
  EXPECT_EQ(Listing(), before);
}

}  // namespace
