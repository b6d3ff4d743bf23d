// What becomes of the names given to the adding programs: each is a member, or is named as
// left out and fails the run; a Linux user's names come back in the short form the ARC and PAK
// headers hold, and the run says how many.
#include <algorithm>
#include <map>

#include "program_fixture.h"

namespace {

const std::string Resp = R"(@C:\WORK\KSTRRESP.$!$)";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class NamesGivenTest : public ArcProgramTest {};

// The add forms the drivers compose, each given A.TXT, its hard link L.TXT and B.TXT.
TEST_F(NamesGivenTest, AHardLinkIsAMemberUnderItsOwnName) {
  struct LinkCase {
    const char* Line;
    const char* Archive;
  };
  // clang-format off
  const LinkCase cases[] = {
      {R"(ARC -a C:\OUT\X.ARC @)", "OUT/X.ARC"},
      {R"(ARCA C:\OUT\X.ARC A.TXT L.TXT B.TXT )", "OUT/X.ARC"},
      {R"(PKPAK -a C:\OUT\X.ARC @)", "OUT/X.ARC"},
      {R"(PAK a C:\OUT\X.PAK A.TXT L.TXT B.TXT )", "OUT/X.PAK"},
  };
  // clang-format on
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.Line);
    ResetTree();
    fs::create_hard_link(root / "WORK/A.TXT", root / "WORK/L.TXT");
    Write("WORK/KSTRRESP.$!$", "A.TXT\r\nL.TXT\r\nB.TXT\r\n");
    std::string line = c.Line;
    if (line.back() == '@') line += R"(C:\WORK\KSTRRESP.$!$)";
    ChildResult r = Run(line);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Sorted(Names(c.Archive)), (std::vector<std::string>{"A.TXT", "B.TXT", "L.TXT"}));
    EXPECT_EQ(Member(c.Archive, "L.TXT"), Read("WORK/A.TXT"));
    EXPECT_NE(r.out.find("3 files added."), std::string::npos) << r.out;
  }
}

// A name given that does not become a member is named, and the run fails (the batch summary
// counts the call); a pattern that sweeps over the archive passes it by without a word.
TEST_F(NamesGivenTest, ANameLeftOutIsNamedAndFailsTheRun) {
  struct LeftOutCase {
    const char* Title;
    std::vector<std::string> Setup;
    const char* Line;
    int Status;
    const char* Says;  // on standard error; empty: nothing there
    const char* Archive;
    std::vector<std::string> Members;
  };
  // clang-format off
  const LeftOutCase cases[] = {
      {"the same member name from another folder", {}, R"(ARC -a C:\OUT\X.ARC A.TXT C:\OTHER\A.TXT B.TXT)", 1,
       R"(C:\OTHER\A.TXT left out: the member A.TXT already comes from A.TXT)", "OUT/X.ARC", {"A.TXT", "B.TXT"}},
      {"the archive itself, named", {R"(PKPAK -a C:\WORK\X.ARC A.TXT)"}, R"(PKPAK -a X.ARC B.TXT X.ARC)", 1,
       "X.ARC left out: it is the archive itself", "WORK/X.ARC", {"A.TXT", "B.TXT"}},
      {"the archive itself, swept by a pattern", {R"(PAK a C:\WORK\X.PAK A.TXT)"}, R"(PAK a X.PAK *.*)", 0, "",
       "WORK/X.PAK", {"A.TXT", "B.TXT", "C.DAT", "README"}},
      {"ARCA appends both files of one name", {}, R"(ARCA C:\OUT\X.ARC A.TXT C:\OTHER\A.TXT)", 0, "", "OUT/X.ARC",
       {"A.TXT", "A.TXT"}},
  };
  // clang-format on
  for (const LeftOutCase& c : cases) {
    SCOPED_TRACE(c.Title);
    ResetTree();
    fs::create_directories(root / "OTHER");
    Write("OTHER/A.TXT", "another A\r\n");
    for (const std::string& step : c.Setup) ASSERT_EQ(Run(step).status, 0) << step;
    ChildResult r = Run(c.Line);
    EXPECT_EQ(r.status, c.Status) << r.out << r.err;
    if (*c.Says)
      EXPECT_NE(r.err.find(c.Says), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    EXPECT_EQ(Sorted(Names(c.Archive)), c.Members);
    // Where one A.TXT is kept, it is the first one given.
    if (std::count(c.Members.begin(), c.Members.end(), "A.TXT") == 1) {
      EXPECT_EQ(Member(c.Archive, "A.TXT"), Read("WORK/A.TXT"));
    }
  }
}

// A home-like folder through each ARC-family system as the drivers run it: the window's 8.3
// names in, the short forms out, every file's data with them, and the add run says how many
// names it shortened and which host name each came from.
TEST_F(NamesGivenTest, LinuxNamesComeBackInTheShortFormsAndTheRunSaysSo) {
  const std::map<std::string, std::string> tree{
      {"Meeting Notes 2026.txt", "MEETIN~1.TXT"},
      {"r\xc3\xa9sum\xc3\xa9.pdf", "RSUM~1.PDF"},
      {"README.TXT", "README.TXT"},
      {"Readme.txt", "README~1.TXT"},
      {"readme.txt", "README~2.TXT"},
      {"affs_hardblocks.h", "AFFS_H~1.H"},
      {".bashrc", "BASHRC~1"},
      {"Makefile", "MAKEFILE"},
  };
  std::vector<std::string> shortForms;
  for (const auto& [host, dos] : tree) shortForms.push_back(dos);
  shortForms = Sorted(shortForms);
  std::string words, list;
  for (const std::string& dos : shortForms) {
    words += dos + " ";
    list += dos + "\r\n";
  }
  struct SystemCase {
    const char* System;
    std::string Add;
    std::string Extract;
    const char* Archive;
    const char* Format;
  };
  // clang-format off
  const SystemCase systems[] = {
      {"ARC", R"(ARC -a C:\OUT\X.ARC )" + Resp, R"(ARC e C:\OUT\X.ARC C:\BACK\*.*)", "OUT/X.ARC", "ARC"},
      {"ARCA", R"(ARCA C:\OUT\X.ARC )" + words, R"(ARCE C:\OUT\X.ARC C:\BACK)", "OUT/X.ARC", "ARC"},
      {"PKPAK", R"(PKPAK -a C:\OUT\X.ARC )" + Resp, R"(PKUNPAK -x C:\OUT\X.ARC C:\BACK)", "OUT/X.ARC", "ARC"},
      {"PAK", R"(PAK a C:\OUT\X.PAK )" + words, R"(PAK e C:\OUT\X.PAK C:\BACK)", "OUT/X.PAK", "PAK"},
  };
  // clang-format on
  for (const SystemCase& s : systems) {
    SCOPED_TRACE(s.System);
    ResetTree();
    for (const char* fixtureFile : {"A.TXT", "B.TXT", "C.DAT", "README"}) fs::remove(root / "WORK" / fixtureFile);
    fs::create_directories(root / "BACK");
    for (const auto& [host, dos] : tree) Write("WORK/" + host, "the data of " + host + "\n");
    Write("WORK/KSTRRESP.$!$", list);

    ChildResult add = Run(s.Add, "", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(add.status, 0) << add.out << add.err;
    EXPECT_NE(add.out.find("7 names were stored in their short form (" + std::string(s.Format) +
                           " names hold 12 characters)."),
              std::string::npos)
        << add.out;
    EXPECT_NE(add.out.find("  MEETIN~1.TXT  "), std::string::npos) << add.out;
    EXPECT_NE(add.out.find("(Meeting Notes 2026.txt)"), std::string::npos) << add.out;
    // A host name is UTF-8, not code page 437: it shows as the user wrote it.
    EXPECT_NE(add.out.find("  (r\xc3\xa9sum\xc3\xa9.pdf)"), std::string::npos) << add.out;
    EXPECT_EQ(Sorted(Names(s.Archive)), shortForms);

    ChildResult back = Run(s.Extract);
    EXPECT_EQ(back.status, 0) << back.out << back.err;
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(root / "BACK")) found.push_back(e.path().filename().string());
    EXPECT_EQ(Sorted(found), shortForms);
    for (const auto& [host, dos] : tree) EXPECT_EQ(Read("BACK/" + dos), "the data of " + host + "\n") << host;
  }
}

// Names that are their own DOS names are not counted, and nothing is said for them.
TEST_F(NamesGivenTest, PlainDosNamesAreNotCountedAsShortened) {
  ChildResult r = Run(R"(ARC -a C:\OUT\X.ARC A.TXT B.TXT README)");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("short form"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  ("), std::string::npos) << r.out;
}

}  // namespace
