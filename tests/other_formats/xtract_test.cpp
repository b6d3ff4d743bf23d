// XTRACT.EXE as a user and the drivers run it: every peer's archive extracted byte for byte
// with its times, tested and viewed; members chosen by name, pattern, folder and list; the
// overwrite rules; and hostile archives that must write nothing outside the target.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "other_test_support.h"
#include "peers.h"

namespace {

namespace fs = std::filesystem;

::testing::AssertionResult SameBytes(const std::string& got, const std::string& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.size() << " bytes where " << wanted.size() << " were wanted";
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class XtractTest : public OtherFormatsTest {
 protected:
  // The sample tree as GNU tar packs it with gzip: the archive most tests take.
  void MakeTgz(const std::string& archive = "s.tgz") {
    MakeTree("tree", true);
    ASSERT_TRUE(Tool({"tar", "czf", "../" + archive, "."}, Host("tree")));
  }
};

class PeerXtractTest : public XtractTest, public ::testing::WithParamInterface<PeerArchive> {};

TEST_P(PeerXtractTest, ExtractsEveryMemberByteForByteWithItsTimeAndTestsIt) {
  const PeerArchive& peer = GetParam();
  if (!ToolInstalled(peer.tool)) GTEST_SKIP() << peer.tool << " is not installed";
  MakeTree("tree", true);
  ASSERT_TRUE(Tool(peer.command, Host("tree")));
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);

  ProgramRun run = Xtract(std::string("-d ") + peer.archive + " out\\");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const TreeFile& f : SampleTree()) {
    EXPECT_TRUE(SameBytes(ReadFile("out/" + std::string(f.path)), f.data)) << f.path;
    EXPECT_EQ(MTime("out/" + std::string(f.path)), f.mtime) << f.path;
  }
  // The hard link's second name is a copy; the symbolic link a file holding its target.
  EXPECT_TRUE(SameBytes(ReadFile("out/docs/guide copy.txt"), SampleTree()[1].data));
  if (peer.symlinks) {
    struct stat st;
    ASSERT_EQ(lstat(Host("out/link to readme").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile("out/link to readme"), "readme.txt");
    EXPECT_TRUE(Holds(run.out, "1 symbolic link as a file holding its target")) << run.out;
  }
  if (peer.folders) {
    EXPECT_EQ(MTime("out/docs/deep"), 900000000);
  }
  EXPECT_TRUE(TemporariesBelow("").empty());

  ProgramRun test = Xtract(std::string("-t ") + peer.archive);
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_TRUE(Holds(test.out, "No errors detected")) << test.out;
  ProgramRun view = Xtract(std::string("-v ") + peer.archive);
  EXPECT_EQ(view.status, 0) << view.out;
  EXPECT_TRUE(Holds(view.out, std::string("(") + peer.method + ")")) << view.out;
  EXPECT_TRUE(Holds(view.out, "docs/deep/data.bin")) << view.out;
  EXPECT_TRUE(Holds(view.out, " 150000 ")) << view.out;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerXtractTest, ::testing::ValuesIn(PeerArchives()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(XtractTest, ExtractsAStoredRar) {
  const std::uint32_t time = ((2001 - 1980) << 9 | 9 << 5 | 9) << 16 | (1 << 11 | 46 << 5 | 40 / 2);
  WriteFile("s.rar", StoredRar({{"readme.txt", "stored in a rar\n"}, {"docs/data.bin", SampleTree()[2].data}}, time));
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  ProgramRun run = Xtract("-d s.rar out\\");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadFile("out/readme.txt"), "stored in a rar\n");
  EXPECT_TRUE(SameBytes(ReadFile("out/docs/data.bin"), SampleTree()[2].data));
  EXPECT_EQ(MTime("out/readme.txt"), 1000000000);
  EXPECT_EQ(Xtract("-t s.rar").status, 0);
}

TEST_F(XtractTest, UsageOnHelpAndOnNoArgumentsAndABadSwitch) {
  ProgramRun help = Xtract("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Holds(help.out, "Usage: XTRACT")) << help.out;
  EXPECT_EQ(Xtract("-h").status, 0);
  ProgramRun none = Xtract("");
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(Holds(none.out, "No archive named.")) << none.out;
  EXPECT_TRUE(Holds(none.out, "Usage: XTRACT")) << none.out;
  ProgramRun bad = Xtract("-q s.tgz");
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Holds(bad.out, "Unknown switch: -q")) << bad.out;
  EXPECT_EQ(Xtract("-t -v s.tgz").status, 2);
}

TEST_F(XtractTest, WhatIsNoArchiveOfItsKindIsSaid) {
  WriteFile("notes.txt", "plain text\n");
  WriteFile("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  for (const char* name : {"notes.txt", "empty.zip"}) {
    ProgramRun run = Xtract(std::string("-t ") + name);
    EXPECT_EQ(run.status, 3) << name;
    EXPECT_TRUE(Holds(run.out, "not an archive XTRACT reads")) << run.out;
  }
  ProgramRun missing = Xtract("-t missing.tgz");
  EXPECT_EQ(missing.status, 3);
  EXPECT_TRUE(Holds(missing.out, "file not found")) << missing.out;
}

// Members chosen by their whole name, their name alone, a pattern, a folder or a list, in one
// pass; a name that chooses nothing is said and makes the status a warning.
TEST_F(XtractTest, ChoosesMembersByNamePatternFolderAndList) {
  MakeTgz();
  WriteFile("names.lst", "readme.txt\r\nDOCS\\DEEP\\DATA.BIN\r\n");
  struct Case {
    const char* words;
    std::vector<std::string> files;  // what the target then holds
    int status;
  };
  const Case cases[] = {
      {"-d s.tgz docs/guide.txt out\\", {"docs/guide.txt"}, 0},
      {"s.tgz data.bin out\\", {"data.bin"}, 0},
      {"s.tgz *.BIN out\\", {"data.bin"}, 0},
      {"-d s.tgz docs/deep out\\", {"docs/deep/data.bin"}, 0},
      {"-d s.tgz @names.lst out\\", {"docs/deep/data.bin", "readme.txt"}, 0},
      {"s.tgz readme.txt nothing.here out\\", {"readme.txt"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    fs::remove_all(Host("out"));
    ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
    ProgramRun run = Xtract(c.words);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(FilesBelow("out"), c.files) << run.out;
    if (c.status == 1) {
      EXPECT_TRUE(Holds(run.out, "No member matching nothing.here")) << run.out;
    }
  }
}

// The program's own calls (-e) name members as the archive stores them: a name takes that one
// member, never another folder's file of its name, a folder's contents, another case or a
// wildcard's matches; a name ending in ":" or "\" is a member to the console form, and a
// list's "@" name is a name.
TEST_F(XtractTest, ExactNamesTakeTheStoredMemberAlone) {
  WriteFile("s.tar", UstarRecord("a.c", '0', "top\n") + UstarRecord("src/a.c", '0', "src\n") +
                         UstarRecord("src/sub/a.c", '0', "sub\n") + UstarRecord("*.c", '0', "star\n") +
                         UstarRecord("@at", '0', "at\n") + UstarRecord("end:", '0', "colon\n") +
                         UstarRecord("end\\", '0', "backslash\n") + UstarEnd());
  WriteFile("top.lst", "a.c\r\n@at\r\n");
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  ProgramRun listed = Xtract("-e -o s.tar @top.lst out\\");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_EQ(FilesBelow("out"), (std::vector<std::string>{"@at", "a.c"})) << listed.out;
  EXPECT_EQ(ReadFile("out/a.c"), "top\n");
  struct Case {
    const char* words;
    const char* out;
    int status;
  };
  const Case cases[] = {
      {"s.tar a.c", "top\n", 0},    {"s.tar src/a.c", "src\n", 0},     {"s.tar *.c", "star\n", 0},
      {"s.tar end:", "colon\n", 0}, {"s.tar end\\", "backslash\n", 0}, {"s.tar src", "", 1},
      {"s.tar A.C", "", 1},         {"s.tar src\\a.c", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    ProgramRun run = Xtract(std::string("-e -c ") + c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // Typed by hand, without -e, a name still finds members by the name alone.
  ProgramRun byName = Xtract("-o s.tar @top.lst out\\");
  EXPECT_EQ(byName.status, 5) << byName.out;
  EXPECT_TRUE(Holds(byName.out, "Refused: src/a.c")) << byName.out;
}

TEST_F(XtractTest, OverwritesOnlyAsItsSwitchesSay) {
  MakeTgz();
  // readme.txt of the archive is from 2001; the file in the way is from 2009 or from 1990.
  struct Case {
    const char* switches;
    long existingTime;
    const char* answer;
    bool replaced;
  };
  const Case cases[] = {
      {"-o", 1250000000, "", true},   {"-n", 1250000000, "", false}, {"-n", 650000000, "", true},
      {"", 1250000000, "n\n", false}, {"", 1250000000, "y\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.switches) + " " + c.answer);
    WriteFile("out/readme.txt", "mine\n", c.existingTime);
    ProgramRun run = Xtract(std::string(c.switches) + " s.tgz readme.txt out\\", c.answer);
    EXPECT_EQ(ReadFile("out/readme.txt"), c.replaced ? SampleTree()[0].data : "mine\n") << run.out;
    EXPECT_TRUE(TemporariesBelow("out").empty());
  }
}

// Hard links whose file the archive holds later (or not among the names): one kept back by
// the overwrite rule leaves the others to be made all the same.
TEST_F(XtractTest, AHardLinkKeptBackLeavesItsOtherNamesToBeMade) {
  WriteFile("links.tar", UstarRecord("f", '0', "DATA\n") + UstarRecord("g", '1', "", -1, "f") +
                             UstarRecord("h", '1', "", -1, "f") + UstarEnd());
  WriteFile("out/g", "mine\n", 1900000000);
  ProgramRun run = Xtract("-n links.tar g h out\\");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadFile("out/g"), "mine\n");
  EXPECT_EQ(ReadFile("out/h"), "DATA\n") << run.out;
  EXPECT_TRUE(TemporariesBelow("out").empty());
}

// Without -d, members of one name in different folders would come out onto one file: the first
// keeps it, a later one is refused and named, and the status says so; -d keeps both. The same
// path twice (an appended tar) is one file's newer copy and is not refused.
TEST_F(XtractTest, AFlatExtractionRefusesANameAnEarlierMemberTook) {
  WriteFile("two.tar", UstarRecord("a/readme", '0', "first\n") + UstarRecord("b/readme", '0', "second\n") +
                           UstarRecord("c/notes", '0', "old\n") + UstarRecord("c/notes", '0', "new\n") + UstarEnd());
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Host("tree").c_str(), 0755), 0);
  ProgramRun flat = Xtract("-o two.tar out\\");
  EXPECT_EQ(flat.status, 5) << flat.out;
  EXPECT_EQ(ReadFile("out/readme"), "first\n");
  EXPECT_EQ(ReadFile("out/notes"), "new\n");
  EXPECT_TRUE(Holds(flat.out, "Refused: b/readme (a/readme took the name readme)")) << flat.out;
  EXPECT_FALSE(Holds(flat.out, "Refused: c/notes")) << flat.out;
  ProgramRun kept = Xtract("-o -d two.tar tree\\");
  EXPECT_EQ(kept.status, 0) << kept.out;
  EXPECT_EQ(FilesBelow("tree"), (std::vector<std::string>{"a/readme", "b/readme", "c/notes"}));
}

TEST_F(XtractTest, TheConsoleFormWritesTheMembersBytesAlone) {
  MakeTgz();
  ProgramRun run = Xtract("-c s.tgz docs/guide.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(run.out, SampleTree()[1].data));
  // A hard link's name gives its target's bytes, read in a second pass.
  ProgramRun copy = XtractWords({"-c", "s.tgz", "\"docs/guide copy.txt\""});
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_TRUE(SameBytes(copy.out, SampleTree()[1].data));
  // Two names of one file, both asked for: each gives the bytes, as two files would.
  WriteFile("links.tar", UstarRecord("f", '0', "DATA\n") + UstarRecord("g", '1', "", -1, "f") +
                             UstarRecord("h", '1', "", -1, "f") + UstarEnd());
  ProgramRun both = Xtract("-c links.tar g h");
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, "DATA\nDATA\n");
  ProgramRun missing = Xtract("-c s.tgz none.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(Holds(missing.err, "No member matching none.txt")) << missing.err;
}

// Into a pipe, as the viewer pipes a member into LIST: a name is taken whole (README is not
// docs/README, nor readme), odd bytes in a name from a list file are inert, and a member that
// is damaged or missing ends the stream with the message instead of looking whole or empty.
TEST_F(XtractTest, TheConsoleFormIntoAPipeTakesOneMemberAndEndsWithItsFailure) {
  const std::string odd = "-r \"a|b\" >c; @d";
  WriteFile("n.tar", UstarRecord("README", '0', "top\n") + UstarRecord("docs/README", '0', "docs\n") +
                         UstarRecord("readme", '0', "lower\n") + UstarRecord(odd, '0', "odd\n") + UstarEnd());
  WriteFile("bad.tar", UstarRecord("big.bin", '0', std::string(600, 'b'), 900000));
  WriteFile("names.lst", odd + "\r\n");
  struct Case {
    const char* words;
    const char* out;  // the stream's start
    const char* end;  // what the stream ends with; "" for the data alone
  };
  const Case cases[] = {
      {"n.tar README", "top\n", ""},          {"n.tar docs/README", "docs\n", ""},
      {"n.tar @names.lst", "odd\n", ""},      {"n.tar none.txt", "", "No member matching none.txt"},
      {"bad.tar big.bin", "bbbb", "damaged"},
  };
  const std::string xtract = std::string(KSTR_DOS_DIR) + "/XTRACT.EXE";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    ProgramRun run;
    ASSERT_TRUE(
        Tool({"sh", "-c", "KSTRDRIVES=C=" + drive_ + " '" + xtract + "' -c " + c.words + " | cat"}, drive_, &run));
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    if (*c.end == 0) {
      EXPECT_EQ(run.out, c.out);
    } else {
      EXPECT_TRUE(Holds(run.out.substr(std::string(c.out).size()), c.end)) << run.out;
      EXPECT_TRUE(Holds(run.err, c.end)) << run.err;
      EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
    }
  }
}

// Hostile members: each is refused or made harmless, and nothing lands outside the target.
TEST_F(XtractTest, HostileMembersWriteNothingOutsideTheTarget) {
  const std::string outside = root_ + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  const std::string tar =
      UstarRecord("../escape.txt", '0', "evil") + UstarRecord(outside + "/absolute.txt", '0', "evil") +
      UstarRecord("lnk", '2', "", -1, outside) + UstarRecord("lnk/through.txt", '0', "evil") +
      UstarRecord("up", '2', "", -1, "..") + UstarRecord("up/climb.txt", '0', "evil") +
      UstarRecord("red\x1b[31m\x07name.txt", '0', "ctl") + UstarRecord("tty", '3', "") + UstarRecord("pipe", '6', "") +
      UstarRecord("copy", '1', "", -1, "../escape.txt") + UstarRecord("good.txt", '0', "good") + UstarEnd();
  WriteFile("hostile.tar", tar);
  for (const char* folders : {"-d ", ""}) {
    SCOPED_TRACE(folders);
    fs::remove_all(Host("out"));
    ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
    ProgramRun run = Xtract(std::string(folders) + "hostile.tar out\\");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(Exists("escape.txt"));
    EXPECT_FALSE(fs::exists(root_ + "/climb.txt"));
    EXPECT_TRUE(Holds(run.out, "Refused: ../escape.txt")) << run.out;
    EXPECT_TRUE(Holds(run.out, "absolute path")) << run.out;
    // No control byte of a name reaches the terminal; the file keeps its name's bytes.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_EQ(ReadFile("out/red\x1b[31m\x07name.txt"), "ctl");
    // The links are files holding their targets; devices are not made.
    EXPECT_EQ(ReadFile("out/lnk"), outside);
    EXPECT_EQ(ReadFile("out/up"), "..");
    EXPECT_FALSE(Exists("out/tty"));
    EXPECT_FALSE(Exists("out/pipe"));
    EXPECT_TRUE(Holds(run.out, "2 devices, pipes or sockets skipped")) << run.out;
    EXPECT_EQ(ReadFile("out/good.txt"), "good");
    EXPECT_TRUE(TemporariesBelow("").empty());
  }
}

// A member that cannot be given its name (here longer than a file name may be) is a failure
// whatever its type: a symbolic link is then not said nor counted as extracted.
TEST_F(XtractTest, AMemberThatCannotBeNamedIsAFailureNotAnExtraction) {
  const std::string longName(300, 'n');
  const std::string longLink = UstarRecord("././@LongLink", 'L', longName + '\0');
  WriteFile("long.tar", longLink + UstarRecord("x", '2', "", -1, "readme.txt") + longLink +
                            UstarRecord("y", '0', "data") + UstarEnd());
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  ProgramRun run = Xtract("long.tar out\\");
  EXPECT_EQ(run.status, 4) << run.out;
  EXPECT_TRUE(Holds(run.out, "-- failed:")) << run.out;
  EXPECT_FALSE(Holds(run.out, "a symbolic link to")) << run.out;
  EXPECT_TRUE(Holds(run.out, "0 files extracted.\n")) << run.out;
  EXPECT_TRUE(FilesBelow("out").empty());
}

// Links already in the target are never followed: a folder that is a link refuses what would
// go through it, and a file that is a link is replaced itself.
TEST_F(XtractTest, LinksInTheTargetAreNotFollowed) {
  MakeTgz();
  const std::string outside = root_ + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  WriteFile("../outside/kept.txt", "outside\n");
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), Host("out/docs").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/kept.txt").c_str(), Host("out/readme.txt").c_str()), 0);
  ProgramRun run = Xtract("-d -o s.tgz out\\");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Holds(run.out, "is a symbolic link")) << run.out;
  EXPECT_EQ(FilesBelow("../outside"), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(ReadFile("../outside/kept.txt"), "outside\n");
  struct stat st;
  ASSERT_EQ(lstat(Host("out/readme.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile("out/readme.txt"), SampleTree()[0].data);
}

// Damage: the run says where and what, keeps the members before it, and leaves no part of the
// damaged member under its name nor any temporary.
TEST_F(XtractTest, DamagedArchivesAreNamedAndLeaveNoHalfFiles) {
  MakeTree("tree", false);
  ASSERT_TRUE(Tool({"tar", "czf", "../s.tgz", "readme.txt", "docs/deep/data.bin"}, Host("tree")));
  ASSERT_TRUE(Tool({"tar", "cJf", "../s.txz", "readme.txt", "docs/deep/data.bin"}, Host("tree")));
  const std::string tgz = ReadFile("s.tgz"), txz = ReadFile("s.txz");
  std::string badCrc = tgz;
  badCrc[badCrc.size() - 8] ^= 0x55;
  struct Case {
    const char* label;
    std::string bytes;
    const char* named;
  };
  const Case cases[] = {
      {"truncated tar.gz", tgz.substr(0, tgz.size() * 2 / 3), "truncated gzip data"},
      {"truncated tar.xz", txz.substr(0, txz.size() * 2 / 3), "damaged"},
      {"gzip CRC", badCrc, "gzip CRC error"},
      {"size that lies",
       UstarRecord("readme.txt", '0', "ok") + UstarRecord("big.bin", '0', std::string(3000, 'b'), 900000), "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("bad.tar", c.bytes);
    fs::remove_all(Host("out"));
    ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
    ProgramRun run = Xtract("-d bad.tar out\\");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_TRUE(Holds(run.out, c.named)) << run.out;
    EXPECT_FALSE(Exists("out/docs/deep/data.bin") && ReadFile("out/docs/deep/data.bin") != SampleTree()[2].data);
    EXPECT_FALSE(Exists("out/big.bin"));
    EXPECT_TRUE(TemporariesBelow("").empty());
    ProgramRun test = Xtract("-t bad.tar");
    EXPECT_EQ(test.status, 3) << test.out;
    EXPECT_TRUE(Holds(test.out, c.named)) << test.out;
  }
}

// A kill in the middle of a member leaves nothing under its name and no temporary file.
TEST_F(XtractTest, AKillLeavesNoHalfWrittenFile) {
  // 300 MB of one line repeated pack into a few MB: the write takes long enough to be caught in
  // it. (Zeros would not do: libarchive takes a stream that begins with zero blocks for an
  // empty tar.)
  ASSERT_TRUE(Tool({"sh", "-c", "yes 'one line of the big file' | head -c 300000000 | gzip -1 > big.bin.gz"}));
  ASSERT_EQ(mkdir(Host("out").c_str(), 0755), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(drive_.c_str()) != 0) _exit(126);
    std::string program = std::string(KSTR_DOS_DIR) + "/XTRACT.EXE";
    std::string drives = "KSTRDRIVES=C=" + drive_;
    std::string home = "HOME=" + root_;
    char* argv[] = {program.data(), const_cast<char*>("big.bin.gz"), const_cast<char*>("out\\"), nullptr};
    char* envp[] = {drives.data(), home.data(), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  // Waits until the member's file is being written: an open file in the target.
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  bool writing = false;
  for (int i = 0; i < 3000 && !writing; ++i) {
    std::error_code ec;
    for (auto& fd : fs::directory_iterator(fds, ec)) {
      std::string to = fs::read_symlink(fd.path(), ec).string();
      if (to.rfind(Host("out") + "/", 0) == 0 && fs::file_size(fd.path(), ec) > 0) writing = true;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(writing) << "the extraction was not seen writing";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(FilesBelow("out"), std::vector<std::string>{});
}

}  // namespace
