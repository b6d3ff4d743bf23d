// Bad input: member names that would leave the target, truncated and damaged archives, files
// that are no archive. Each gives a message and a non-zero status, never a crash, and loses
// nothing: no file outside the target, no half-written file, the archive unchanged.
#include "program_fixture.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The extract form of every program that writes members to files.
const char* const ExtractForms[] = {
    R"(ARC eo {A} C:\OUT\*.*)",
    R"(ARCE {A} C:\OUT /R)",
    R"(PKUNPAK -r {A} C:\OUT)",
    R"(PAK E /WA {A} C:\OUT)",
};
const char* const TestForms[] = {"ARC t {A}", "ARCE {A} /T", "PKUNPAK -t {A}", "PAK T {A}"};

std::string WithArchive(std::string form, const std::string& archive) {
  form.replace(form.find("{A}"), 3, archive);
  return form;
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class SafetyTest : public ArcProgramTest {
 protected:
  // T.ARC in WORK: B.TXT and README stored, then the first member renamed.
  void MakeArchiveWithName(const std::string& badName) {
    ChildResult r = Run(R"(ARC as C:\WORK\T.ARC B.TXT README)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string bytes = Read("WORK/T.ARC");
    ASSERT_GE(bytes.size(), 15u);
    ASSERT_EQ(bytes.substr(2, 5), "B.TXT");
    std::string field(13, '\0');
    field.replace(0, badName.size(), badName);
    bytes.replace(2, 13, field);
    Write("WORK/T.ARC", bytes);
  }
};

TEST_F(SafetyTest, MemberNamesThatLeaveTheTargetAreRefused) {
  const char* badNames[] = {"..\\EVIL.TXT", "\\ABS.TXT", "C:DRIVE.TXT", "SUB\\X.TXT", "../UP.TXT"};
  for (const char* bad : badNames) {
    for (const char* form : ExtractForms) {
      ResetTree();
      MakeArchiveWithName(bad);
      auto before = Listing(root);
      SCOPED_TRACE(std::string(bad) + " with " + form);
      ChildResult r = Run(WithArchive(form, "T.ARC"));
      EXPECT_NE(r.status, 0);
      EXPECT_LT(r.status, 128);
      EXPECT_NE(r.err.find("refused"), std::string::npos) << r.out << r.err;
      // The good member is extracted; nothing else appears anywhere on the drive.
      before.push_back("OUT/README");
      std::sort(before.begin(), before.end());
      EXPECT_EQ(Listing(root), before);
    }
  }
}

TEST_F(SafetyTest, TruncatedAndDamagedArchivesFailCleanly) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "entry " + std::to_string(i * 7919 % 1000) + "\n";
  Write("WORK/A.TXT", big);
  ChildResult made = Run(R"(ARC a C:\WORK\GOOD.ARC A.TXT C.DAT)");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string good = Read("WORK/GOOD.ARC");
  ASSERT_GT(good.size(), 200u);
  std::string damaged = good;
  for (size_t i = 60; i < 90; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  struct Broken {
    const char* Title;
    std::string Bytes;
    const char* Message;  // part of the message expected
  } broken[] = {
      {"cut inside the data", good.substr(0, good.size() / 2), "truncated"},
      {"cut inside a header", good.substr(0, 20), "truncated"},
      {"damaged data", damaged, ""},
      {"not an archive", "Just some text.\r\n", "not"},
      {"empty file", "", "not"},
  };
  for (const Broken& b : broken) {
    for (size_t f = 0; f < std::size(ExtractForms); ++f) {
      ResetTree();
      Write("WORK/BAD.ARC", b.Bytes);
      SCOPED_TRACE(std::string(b.Title) + " with " + ExtractForms[f]);
      for (const std::string& line : {WithArchive(TestForms[f], "BAD.ARC"), WithArchive(ExtractForms[f], "BAD.ARC")}) {
        ChildResult r = Run(line);
        EXPECT_NE(r.status, 0) << line;
        EXPECT_LT(r.status, 128) << line << " crashed";
        EXPECT_FALSE(r.err.empty()) << line << " gave no message";
        EXPECT_NE(r.err.find(b.Message), std::string::npos) << r.err;
      }
      // No partial member is left behind; at most a member that decoded cleanly.
      for (auto& e : fs::directory_iterator(root / "OUT")) {
        std::string name = e.path().filename().string();
        EXPECT_EQ(Read("OUT/" + name), Read("WORK/" + name)) << name;
      }
      EXPECT_EQ(Read("WORK/BAD.ARC"), b.Bytes);
    }
  }
}

// An archive cut short: every program that reads members out gives each whole member before
// the cut, refuses the cut one by name, and ends with the status of damaged data (1), not the
// status of a bad command line (2). Moving out leaves the cut archive as it is.
TEST_F(SafetyTest, CutArchiveGivesEveryWholeMember) {
  std::vector<std::string> files;
  uint32_t x = 777;
  for (int f = 1; f <= 4; ++f) {
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    Write("WORK/F" + std::to_string(f) + ".BIN", data);
  }
  ASSERT_EQ(Run(R"(ARC as C:\WORK\FULL.ARC F1.BIN F2.BIN F3.BIN F4.BIN)").status, 0);
  const std::string full = Read("WORK/FULL.ARC");
  const arc::ArcDirectory dir = Directory("WORK/FULL.ARC");
  ASSERT_EQ(dir.Members.size(), 4u);
  const arc::ArcMember& third = dir.Members[2];
  struct Cut {
    const char* Title;
    uint64_t Size;
    const char* Names;  // what the message names
  } cuts[] = {{"in the third member's data", third.DataOffset() + 100, "F3.BIN"},
              {"in the third member's header", third.HeaderOffset + 10, "truncated"}};
  const std::string wholeData = Read("WORK/" + dir.Members[0].Name()) + Read("WORK/" + dir.Members[1].Name());
  const char* const stdoutForms[] = {"ARC p {A}", "ARCE {A} /P", "PKUNPAK -c {A}", "PAK P {A}"};
  for (const Cut& cut : cuts) {
    std::vector<std::pair<std::string, char>> lines;  // the line, and what it gives: f files, t tests, o output
    for (const char* form : ExtractForms) lines.push_back({WithArchive(form, "CUT.ARC"), 'f'});
    lines.push_back({R"(PAK X /WA CUT.ARC C:\OUT)", 'f'});
    for (const char* form : TestForms) lines.push_back({WithArchive(form, "CUT.ARC"), 't'});
    for (const char* form : stdoutForms) lines.push_back({WithArchive(form, "CUT.ARC"), 'o'});
    for (const auto& [line, gives] : lines) {
      SCOPED_TRACE(std::string(cut.Title) + ": " + line);
      fs::remove_all(root / "OUT");
      fs::create_directory(root / "OUT");
      Write("WORK/CUT.ARC", full.substr(0, cut.Size));
      ChildResult r = Run(line);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("truncated"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(cut.Names), std::string::npos) << r.err;
      EXPECT_EQ(Read("WORK/CUT.ARC"), full.substr(0, cut.Size));
      std::vector<std::string> out;
      for (auto& e : fs::directory_iterator(root / "OUT")) out.push_back(e.path().filename().string());
      std::sort(out.begin(), out.end());
      if (gives == 'f') {
        ASSERT_EQ(out, (std::vector<std::string>{dir.Members[0].Name(), dir.Members[1].Name()}));
        for (const std::string& name : out) EXPECT_EQ(Read("OUT/" + name), Read("WORK/" + name)) << name;
      } else {
        EXPECT_TRUE(out.empty());
      }
      for (int m = 0; m < 2 && gives == 't'; ++m) {
        EXPECT_NE(r.out.find("Testing " + dir.Members[m].Name() + " ... OK"), std::string::npos) << r.out;
      }
      if (gives == 'o') {
        EXPECT_EQ(r.out, wholeData);
      }
    }
  }
}

// A member whose data hold far more than its header's stated length (10 bytes, CRC of those
// 10 bytes): damaged in every form. Nothing past the 10 bytes comes out, no file is left.
class LongerThanStatedTest : public ArcProgramTest, public testing::WithParamInterface<const char*> {};

TEST_P(LongerThanStatedTest, FailsAndLeavesNothing) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i % 50) + " of a long text\n";
  ASSERT_GE(big.size(), 100000u);
  Write("WORK/BIG.TXT", big);
  ASSERT_EQ(Run(R"(ARC a C:\WORK\L.ARC BIG.TXT)").status, 0);
  std::string bytes = Read("WORK/L.ARC");
  ASSERT_EQ(bytes[1], arc::MethodCrunched);
  const uint16_t crc = arc::ArcCrc16(reinterpret_cast<const uint8_t*>(big.data()), 10);
  const char stated[] = {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8), 10, 0, 0, 0};
  bytes.replace(23, sizeof stated, stated, sizeof stated);  // CRC, then the original length
  Write("WORK/L.ARC", bytes);
  ChildResult r = Run(WithArchive(GetParam(), "L.ARC"));
  EXPECT_NE(r.status, 0);
  EXPECT_LT(r.status, 128);
  EXPECT_NE(r.err.find("size mismatch (damaged"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find(big.substr(0, 11)), std::string::npos) << "more than the stated length came out";
  EXPECT_TRUE(fs::is_empty(root / "OUT"));
  EXPECT_EQ(Leftovers("WORK"), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, LongerThanStatedTest,
                         testing::Values(R"(ARC eo {A} C:\OUT\*.*)", R"(ARCE {A} C:\OUT /R)",
                                         R"(PKUNPAK -r {A} C:\OUT)", R"(PAK E /WA {A} C:\OUT)", "ARC t {A}",
                                         "ARCE {A} /T", "PKUNPAK -t {A}", "PAK T {A}", "ARC p {A}", "ARCE {A} /P",
                                         "PKUNPAK -c {A}", "PAK P {A}"));

TEST_F(SafetyTest, ChangingABrokenArchiveLeavesItAsItWas) {
  ChildResult made = Run(R"(ARC a C:\WORK\X.ARC A.TXT C.DAT)");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string cut = Read("WORK/X.ARC").substr(0, 100);
  const char* changes[] = {R"(ARC a C:\WORK\X.ARC B.TXT)",    R"(ARC d C:\WORK\X.ARC A.TXT)",
                           R"(PKPAK -a C:\WORK\X.ARC B.TXT)", R"(PAK a C:\WORK\X.ARC B.TXT)",
                           R"(ARCA C:\WORK\X.ARC B.TXT /D)",  R"(PAK X /WA C:\WORK\X.ARC C:\OUT)"};
  for (const char* line : changes) {
    Write("WORK/X.ARC", cut);
    ChildResult r = Run(line);
    EXPECT_NE(r.status, 0) << line;
    EXPECT_EQ(Read("WORK/X.ARC"), cut) << line;
    EXPECT_TRUE(Exists("WORK/B.TXT")) << line;
  }
  EXPECT_EQ(Listing(root / "WORK"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.DAT", "README", "X.ARC"}));
}

// A special file where an archive or a member would go: a pipe, and a device node like the
// one NUL stands for (made here; the machine's own is never touched). Nothing is written or
// renamed over it, and a move deletes no source.
struct SpecialNode {
  const char* Kind;  // as the message names it
  bool Device;
};
const SpecialNode SpecialNodes[] = {{"a pipe", false}, {"a device", true}};

bool MakeNode(const fs::path& path, const SpecialNode& node) {
  return node.Device ? mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 : mkfifo(path.c_str(), 0666) == 0;
}

bool StillTheNode(const fs::path& path, const SpecialNode& node) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return node.Device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode);
}

TEST_F(SafetyTest, AnArchiveThatIsASpecialFileIsNeitherWrittenNorReadAndMovesDeleteNothing) {
  const char* writes[] = {R"(ARC m C:\WORK\S.ARC A.TXT)",     R"(ARC a C:\WORK\S.ARC A.TXT)",
                          R"(ARCA C:\WORK\S.ARC A.TXT /D)",   R"(PKPAK -m C:\WORK\S.ARC A.TXT)",
                          R"(PAK M C:\WORK\S.ARC A.TXT)",     R"(ARC d C:\WORK\S.ARC A.TXT)",
                          R"(ARC x C:\WORK\S.ARC C:\OUT\*.*)"};
  const std::string text = Read("WORK/A.TXT");
  for (const SpecialNode& node : SpecialNodes) {
    fs::remove(root / "WORK/S.ARC");
    if (!MakeNode(root / "WORK/S.ARC", node)) {
      EXPECT_TRUE(node.Device) << "cannot make a pipe";
      continue;  // device nodes need the privilege to make them
    }
    for (const char* line : writes) {
      SCOPED_TRACE(std::string(node.Kind) + ": " + line);
      ChildResult r = Run(line);
      EXPECT_NE(r.status, 0);
      EXPECT_LT(r.status, 128);
      EXPECT_NE(r.err.find(std::string("S.ARC is ") + node.Kind + ", not an archive file"), std::string::npos)
          << r.out << r.err;
      EXPECT_TRUE(StillTheNode(root / "WORK/S.ARC", node));
      EXPECT_EQ(Read("WORK/A.TXT"), text);
    }
  }
  EXPECT_EQ(Leftovers("WORK"), 0u);
  EXPECT_TRUE(fs::is_empty(root / "OUT"));
}

TEST_F(SafetyTest, AMemberWhoseTargetIsASpecialFileIsRefusedAndTheRestExtracted) {
  ASSERT_EQ(Run(R"(ARC a C:\WORK\T.ARC B.TXT README)").status, 0);
  for (const SpecialNode& node : SpecialNodes) {
    for (const char* form : ExtractForms) {
      SCOPED_TRACE(std::string(node.Kind) + " with " + form);
      fs::remove_all(root / "OUT");
      fs::create_directory(root / "OUT");
      if (!MakeNode(root / "OUT/B.TXT", node)) break;
      ChildResult r = Run(WithArchive(form, "T.ARC"));
      EXPECT_NE(r.status, 0);
      EXPECT_LT(r.status, 128);
      EXPECT_NE(r.err.find(std::string(node.Kind) + " of that name is there"), std::string::npos) << r.out << r.err;
      EXPECT_TRUE(StillTheNode(root / "OUT/B.TXT", node));
      EXPECT_EQ(Read("OUT/README"), Read("WORK/README"));
      EXPECT_EQ(Listing(root / "OUT"), (std::vector<std::string>{"B.TXT", "README"}));
    }
  }
}

// A symbolic link of a member's name in the target is replaced by the member, whether it leads
// to a file or nowhere: the file it leads to stays as it was, and nothing is made there.
TEST_F(SafetyTest, AMemberWhoseTargetIsALinkReplacesTheLinkAndNotWhatItLeadsTo) {
  ASSERT_EQ(Run(R"(ARC a C:\WORK\T.ARC B.TXT README)").status, 0);
  Write("VICTIM.TXT", "not to be written");
  const fs::path leadsTo[] = {root / "VICTIM.TXT", root / "NOWHERE.TXT"};
  for (const fs::path& to : leadsTo) {
    for (const char* form : ExtractForms) {
      SCOPED_TRACE(to.string() + " with " + form);
      fs::remove_all(root / "OUT");
      fs::create_directory(root / "OUT");
      fs::create_symlink(to, root / "OUT/B.TXT");
      ChildResult r = Run(WithArchive(form, "T.ARC"));
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_FALSE(fs::is_symlink(root / "OUT/B.TXT"));
      EXPECT_EQ(Read("OUT/B.TXT"), Read("WORK/B.TXT"));
      EXPECT_EQ(Read("VICTIM.TXT"), "not to be written");
      EXPECT_FALSE(fs::exists(root / "NOWHERE.TXT"));
    }
  }
}

// An archive reached through a symbolic link: every writer keeps the link and replaces the
// file it leads to, in that file's folder, with its mode and (where the run may give it) its
// owner.
TEST_F(SafetyTest, AnArchiveReachedThroughALinkIsUpdatedWhereTheLinkLeads) {
  struct Case {
    const char* Make;    // makes BACKUP\B.ARC with A.TXT
    const char* Change;  // through the link CUR.ARC
    std::vector<std::string> Members;
  } cases[] = {
      {R"(ARC a C:\WORK\BACKUP\B.ARC A.TXT)", "ARC a CUR.ARC B.TXT", {"A.TXT", "B.TXT"}},
      {R"(ARC a C:\WORK\BACKUP\B.ARC A.TXT B.TXT)", "ARC d CUR.ARC B.TXT", {"A.TXT"}},
      {R"(ARCA C:\WORK\BACKUP\B.ARC A.TXT)", "ARCA CUR.ARC B.TXT", {"A.TXT", "B.TXT"}},
      {R"(PKPAK -a C:\WORK\BACKUP\B.ARC A.TXT)", "PKPAK -a CUR.ARC B.TXT", {"A.TXT", "B.TXT"}},
      {R"(PAK A C:\WORK\BACKUP\B.ARC A.TXT)", "PAK A CUR.ARC B.TXT", {"A.TXT", "B.TXT"}},
      {R"(PAK A C:\WORK\BACKUP\B.ARC A.TXT B.TXT)", "PAK D CUR.ARC B.TXT", {"A.TXT"}},
  };
  const bool privileged = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Change);
    fs::remove_all(root / "WORK/BACKUP");
    fs::remove(root / "WORK/CUR.ARC");
    fs::create_directory(root / "WORK/BACKUP");
    ChildResult made = Run(c.Make);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const fs::path file = root / "WORK/BACKUP/B.ARC";
    fs::create_symlink("BACKUP/B.ARC", root / "WORK/CUR.ARC");
    chmod(file.c_str(), 0640);
    if (privileged) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    ChildResult r = Run(c.Change);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_symlink(root / "WORK/CUR.ARC"));
    EXPECT_EQ(fs::read_symlink(root / "WORK/CUR.ARC"), "BACKUP/B.ARC");
    EXPECT_EQ(Names("WORK/BACKUP/B.ARC"), c.Members);
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (privileged) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(Leftovers("WORK"), 0u);
    EXPECT_EQ(Leftovers("WORK/BACKUP"), 0u);
  }
}

TEST_F(SafetyTest, CommandLineByHandAndBadCommands) {
  // Run by hand: the words arrive in argv.
  ChildResult made =
      RunChild(ProgramPath("ARC"), {"a", "C:\\WORK\\H.ARC", "B.TXT"},
               {{"KSTRDRIVES", "C=" + root.string()}, {"KSTRDOSDIRS", "C:\\WORK"}, {"KSTRDOSDRIVE", "C"}}, "",
               (root / "WORK").string());
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Member("WORK/H.ARC", "B.TXT"), "Short text\r\n");
  // Usage and argument errors, the bare program name (usage) and unknown switches among them.
  const char* bad[] = {"ARC z H.ARC",
                       "PKPAK -q H.ARC",
                       "PKUNPAK -z H.ARC",
                       "PAK Q H.ARC",
                       "ARC e NOSUCH.ARC",
                       "ARCE NOSUCH",
                       R"(PKUNPAK -x H.ARC C:\NOFOLDER\)",
                       "ARC -a H.ARC @NOLIST.LST",
                       "ARC a H.ARC NOSUCH.TXT",
                       "ARC",
                       "ARCA",
                       "ARCE",
                       "PKPAK",
                       "PKUNPAK",
                       "PAK",
                       "ARCA H.ARC B.TXT /Z",
                       R"(ARCE H.ARC C:\OUT /X)",
                       R"(PAK E /Z H.ARC C:\OUT)"};
  for (const char* line : bad) {
    ChildResult r = Run(line);
    EXPECT_NE(r.status, 0) << line;
    EXPECT_LT(r.status, 128) << line;
    EXPECT_FALSE(r.err.empty() && r.out.empty()) << line;
  }
  EXPECT_EQ(Member("WORK/H.ARC", "B.TXT"), "Short text\r\n");
  EXPECT_EQ(Names("WORK/H.ARC"), (std::vector<std::string>{"B.TXT"}));
}

}  // namespace
