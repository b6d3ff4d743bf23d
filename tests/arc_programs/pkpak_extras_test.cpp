// PKPAK's changed-files switch (the archive bit), PKUNPAK's printer switches, and the
// programs run through the command processor as the system runs them.
#include "program_fixture.h"

namespace {

class PkpakExtrasTest : public ArcProgramTest {};

TEST_F(PkpakExtrasTest, ChangedFilesAddsOnlyFilesWithTheArchiveBit) {
  ChildResult first = Run(R"(PKPAK -i C:\OUT\X.ARC A.TXT B.TXT)");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(Names("OUT/X.ARC"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  // Adding cleared the bits: nothing has changed since.
  ChildResult again = Run(R"(PKPAK -i C:\OUT\X.ARC A.TXT B.TXT)");
  EXPECT_NE(again.err.find("nothing to add"), std::string::npos) << again.out << again.err;
  // A file written afterwards reads as changed and is the only one taken.
  Write("WORK/B.TXT", "B changed\r\n");
  ChildResult changed = Run(R"(PKPAK -i C:\OUT\X.ARC A.TXT B.TXT)");
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.out.find("1 file added"), std::string::npos) << changed.out;
  EXPECT_EQ(Member("OUT/X.ARC", "B.TXT"), "B changed\r\n");
}

TEST_F(PkpakExtrasTest, PrinterSwitchesSendMembersToLpt1) {
  Write("WORK/T.TXT",
        "one\ntwo\r\nthree\x1a"
        "after the end");
  ASSERT_EQ(Run(R"(ARC a C:\WORK\P.ARC T.TXT C.DAT)").status, 0);
  std::vector<std::pair<std::string, std::string>> env{{"KSTRLPT1", (root / "LPT1.PRN").string()}};
  ChildResult text = Run(R"(PKUNPAK -pa P.ARC C:\OUT\T.TXT)", "", env);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(ReadHost(root / "LPT1.PRN"), "one\r\ntwo\r\nthree\f");
  fs::remove(root / "LPT1.PRN");
  ChildResult binary = Run(R"(PKUNPAK -pb P.ARC C.DAT)", "", env);
  EXPECT_EQ(binary.status, 0) << binary.err;
  EXPECT_EQ(ReadHost(root / "LPT1.PRN"), Read("WORK/C.DAT") + "\f");
  // A printer that cannot be written: a message, nothing printed.
  Write("PLAIN", "x");
  ChildResult offline = Run(R"(PKUNPAK -pb P.ARC C.DAT)", "", {{"KSTRLPT1", (root / "PLAIN" / "X").string()}});
  EXPECT_NE(offline.status, 0);
  EXPECT_NE(offline.err.find("not ready"), std::string::npos) << offline.err;
}

TEST_F(PkpakExtrasTest, CommandProcessorFindsTheProgramsAndPassesTheLinePrivately) {
  std::string shell = ProgramPath("COMMAND");
  ASSERT_TRUE(fs::exists(shell)) << shell << " is not built";
  // The DOS folder is drive D:, so that it is on the DOS PATH.
  std::vector<std::pair<std::string, std::string>> env{{"KSTRDRIVES", "C=" + root.string() + ";D=" + KSTR_DOS_DIR},
                                                       {"KSTRDOSDIRS", "C:\\WORK"},
                                                       {"KSTRDOSDRIVE", "C"},
                                                       {"PATH", std::string(KSTR_DOS_DIR) + ":/usr/bin:/bin"}};
  auto run = [&](const std::string& line) {
    auto e = env;
    e.push_back({"KSTRCMDLINE", "/C " + line});
    return RunChild(shell, {}, e, "", (root / "WORK").string());
  };
  ChildResult add = run(R"(PKPAK -agSECRET C:\WORK\S.ARC B.TXT C.DAT)");
  EXPECT_EQ(add.status, 0) << add.out << add.err;
  ChildResult view = run(R"(PKUNPAK -CgSECRET C:\WORK\S.ARC B.TXT)");
  EXPECT_EQ(view.out, "Short text\r\n") << view.err;
  ChildResult extract = run(R"(ARC egSECRET S.ARC C:\OUT\*.*)");
  EXPECT_EQ(Read("OUT/C.DAT"), Read("WORK/C.DAT")) << extract.out << extract.err;
}

}  // namespace
