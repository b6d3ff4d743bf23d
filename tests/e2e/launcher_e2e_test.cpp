// The launcher as a Linux user meets it: drive maps that leave the program's folders out,
// help and version, host paths and archives on the command line, a copy of the program per
// user, a read-only start folder, and the terminal after KSTR.EXE is killed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/scratch_folder.h"
#include "../common/program_in_tmux.h"
#include "../common/read_all.h"
#include "app/version.h"

namespace fs = std::filesystem;

namespace {

// Status is the exit code of a normal end, or 128 plus the signal number. It stays at -1 until
// RunLauncher fills it in.
struct Captured {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Reads from the descriptor's current offset until read returns 0 or an error, so a caller must
// rewind a file that has just been written. The descriptor stays open, and NUL bytes are kept
// because append is given a length.
std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  return text;
}

// The launcher without a terminal: standard input from /dev/null, both outputs captured, a home
// of its own unless env names another.
Captured RunLauncher(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Captured result;
  kstr_test::ScopedScratchFolder scratch("kstr-launch");
  const std::string outName = (scratch.Path() / "out").string(), errName = (scratch.Path() / "err").string();
  int out = open(outName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  int err = open(errName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> fullEnv = kstr_test::PrivateHomeEnv(scratch.Path());
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : fullEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(KSTR_LAUNCHER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  result.Out = ReadAll(out);
  result.Err = ReadAll(err);
  close(out);
  close(err);
  return result;
}

class LauncherE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    // A valid 8.3 name: the fixture's folders seen through Z: keep their names, where an alias
    // (~N) would be numbered among the other tests' folders coming and going in /tmp.
    root_ = kstr_test::MakeScratchFolder("kl", false);
    ASSERT_FALSE(root_.empty());
    home_ = root_ / "home";
    fs::create_directories(home_ / "src");
    fs::create_directories(home_ / "dest");
    fs::create_directories(root_ / "tmp");
    std::ofstream(home_ / "src" / "big.dat", std::ios::binary) << std::string(123456, 'b');
    std::ofstream(home_ / "src" / "small.txt") << "hello\n";
    std::ofstream(home_ / "dest" / "old.txt") << "old\n";
  }
  void TearDown() override {
    if (root_.empty()) return;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    kstr_test::RemoveScratchFolder(root_);
  }

  // The user's own environment: his home as C:, nothing else mapped, his data, state and cache
  // folders and pager history inside.
  std::vector<std::string> UserEnv(const fs::path& home) const {
    return {"HOME=" + home.string(),
            "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
            "XDG_STATE_HOME=" + (home / ".local" / "state").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "LESSHISTFILE=" + (home / ".lesshst").string(),
            "KSTRDRIVES=C=" + home.string(),
            "TMPDIR=" + (root_ / "tmp").string(),
            "TERM=xterm-256color",
            "LANG=C.UTF-8",
            "SHELL=/bin/sh"};
  }

  // The wait for the start ends on the warning about missing archivers (answered) or on ready.
  std::unique_ptr<TmuxSession> Launch(const std::vector<std::string>& args, const fs::path& dir, const fs::path& home,
                                      const std::vector<std::string>& prefix = {},
                                      const std::string& ready = "Total Files") {
    std::vector<std::string> command = prefix;
    command.push_back(KSTR_LAUNCHER);
    command.insert(command.end(), args.begin(), args.end());
    return kstr_test::LaunchInTmux(command, UserEnv(home), dir, {ready, "SESSION ENDED"});
  }

  // The pane's shell prints the status after the program ends, so this checks both that Alt-X
  // quits and that the status is 0. EXPECT lets a test that loops over several sessions go on.
  void Quit(TmuxSession& k) {
    k.SendKeys({"M-x"});
    EXPECT_TRUE(k.WaitFor("SESSION ENDED 0")) << k.Capture();
  }

  fs::path root_;
  fs::path home_;
};

// The build folder lies outside the user's only drive: the program still finds itself.
TEST_F(LauncherE2E, AUserMapWithoutTheBuildFolderStartsOnTheUsersDrive) {
  auto k = Launch({}, home_ / "src", home_);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  EXPECT_EQ(k->Capture().find("Cannot locate"), std::string::npos);
  EXPECT_NE(k->Row(1).find(std::string("Version ") + KSTR_VERSION), std::string::npos) << k->Capture();
  // The corner in front ties the match to the start of a window's title, so the same path
  // elsewhere in the row does not count.
  EXPECT_NE(k->Row(3).find("╒═C:\\SRC\\*.*"), std::string::npos) << k->Capture();
  // File rows pad the name to eight columns and add a space: SMALL takes five, so four spaces
  // stand before TXT.
  EXPECT_NE(k->Capture().find("SMALL    TXT"), std::string::npos) << k->Capture();
  // The launcher added the root for the program's own folders; a letter that maps nowhere
  // says which ones do.
  k->SendKeys({"F3", "Q"});
  ASSERT_TRUE(k->WaitFor("Invalid drive designator.")) << k->Capture();
  EXPECT_NE(k->Capture().find("Drives: C Z"), std::string::npos) << k->Capture();
  k->SendKeys({"x"});
  Quit(*k);
}

TEST_F(LauncherE2E, MalformedDriveMapEntriesAreNamedAndTheStartFails) {
  for (std::string entry : {"C:/path", "C=relative/x", "CD=/x", "C=/x:floppy"}) {
    Captured r = RunLauncher(
        {}, {"KSTRDRIVES=D=/tmp;" + entry, "HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "share").string()});
    EXPECT_NE(r.Status, 0) << entry;
    EXPECT_NE(r.Err.find("\"" + entry + "\""), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("LETTER=/folder"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("\"D=/tmp\""), std::string::npos) << r.Err;
  }
}

// What the start leaves out is one line each on the terminal, still there once the screen has
// gone; a map that leaves no drive starts nothing.
TEST_F(LauncherE2E, TheStartSaysWhatItIgnored) {
  std::vector<std::string> env;
  for (const std::string& e : UserEnv(home_))
    if (e.rfind("KSTRDRIVES=", 0) != 0) env.push_back(e);
  const std::string gone = (root_ / "gone").string();
  env.push_back("KSTRDRIVES=C=" + home_.string() + ";D=" + gone + ";E=/tmp;E=" + (home_ / "dest").string());
  TmuxSession k({KSTR_LAUNCHER, "/nonexistent", "small.txt"}, env, (home_ / "src").string(), 200, 25);
  ASSERT_EQ(k.WaitForAny({"Total Files", "WARNING - NO archive"}), 0) << k.Capture();
  // Both words ignored: the two windows show the folder started in.
  EXPECT_NE(k.Row(3).find("╒═C:\\SRC\\*.*"), std::string::npos) << k.Capture();
  EXPECT_EQ(k.Row(3).find("DEST"), std::string::npos) << k.Capture();
  Quit(k);
  const std::string screen = k.CaptureJoined();
  for (const std::string& line :
       {"kestrelon: KSTRDRIVES entry \"D=" + gone + "\" is ignored: " + gone + " does not exist",
        "kestrelon: KSTRDRIVES entry \"E=/tmp\" is ignored: E: is mapped again, by \"E=" + (home_ / "dest").string() +
            "\"",
        std::string("The start-up folder or archive /nonexistent does not exist: ignored."),
        std::string("small.txt is neither a folder nor an archive Kestrelon reads: ignored.")})
    EXPECT_NE(screen.find(line + "\n"), std::string::npos) << line << "\n" << screen;

  Captured none = RunLauncher(
      {}, {"KSTRDRIVES=C=" + gone, "HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "share").string()});
  EXPECT_EQ(none.Status, 2);
  EXPECT_NE(none.Err.find("\"C=" + gone + "\" is ignored"), std::string::npos) << none.Err;
  EXPECT_NE(none.Err.find("nothing was started"), std::string::npos) << none.Err;
  EXPECT_EQ(none.Err.find("terminal"), std::string::npos) << none.Err;  // KSTR.EXE never ran
}

TEST_F(LauncherE2E, AProgramThatCannotStartEndsWithAFailureStatus) {
  // A launcher away from its DOS folder says what is missing.
  fs::create_directories(root_ / "bin");
  fs::copy_file(KSTR_LAUNCHER, root_ / "bin" / "kestrelon");
  std::vector<std::string> env = kstr_test::PrivateHomeEnv(root_ / "stray");
  std::string stray = (root_ / "bin" / "kestrelon").string();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(stray.c_str(), stray.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  // KSTR.EXE run by hand where no drive reaches it still finds itself: it runs from its own file.
  const fs::path dos = fs::path(KSTR_LAUNCHER).parent_path() / "dos";
  std::vector<std::string> kstrEnv = UserEnv(home_);
  kstrEnv.push_back("PATH=" + dos.string() + ":/usr/bin:/bin");
  TmuxSession k({(dos / "KSTR.EXE").string()}, kstrEnv, home_.string());
  EXPECT_EQ(k.WaitForAny({"WARNING - NO archive", "Cannot locate KSTR.EXE"}), 0) << k.Capture();
}

TEST_F(LauncherE2E, HelpAndVersionPrintAndEndWithoutATerminal) {
  for (std::string word : {"--help", "-h"}) {
    Captured r = RunLauncher({word}, {});
    EXPECT_EQ(r.Status, 0) << word;
    for (const char* text : {"Usage: kestrelon", "KSTRDRIVES", "KSTREMS", "KSTRLPT1", "KSTRLOC", "PAGER", "VISUAL",
                             "EDITOR", "SHELL", "Alt-X", "F1", "Tab", "longer than 64", "SUBST"})
      EXPECT_NE(r.Out.find(text), std::string::npos) << word << " lacks " << text;
  }
  Captured v = RunLauncher({"--version"}, {});
  EXPECT_EQ(v.Status, 0);
  EXPECT_EQ(v.Out, std::string("kestrelon ") + KSTR_VERSION + "\n");
  Captured bad = RunLauncher({"--frobnicate"}, {});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("--frobnicate"), std::string::npos) << bad.Err;
}

TEST_F(LauncherE2E, HostPathsOnTheCommandLineOpenTheFoldersTheyName) {
  fs::create_directories(root_ / "outside");
  std::ofstream(root_ / "outside" / "far.txt") << "far\n";
  struct Case {
    std::vector<std::string> Args;
    fs::path Dir;
    const char* Left;
    const char* Right;
    const char* RightEntry;  // a deep host path shows only its start in the title
  };
  const Case cases[] = {
      {{(home_ / "dest").string()}, home_ / "src", "C:\\SRC\\*.*", "C:\\DEST\\*.*", "OLD      TXT"},
      {{"dest"}, home_, "C:\\*.*", "C:\\DEST\\*.*", "OLD      TXT"},
      {{"../src", "../dest"}, home_ / "dest", "C:\\SRC\\*.*", "C:\\DEST\\*.*", "OLD      TXT"},
      {{(home_ / "src").string(), (root_ / "outside").string()}, home_, "C:\\SRC\\*.*", "╒═Z:\\", "FAR      TXT"},
      {{"C:\\SRC", "\\DEST"}, home_, "C:\\SRC\\*.*", "C:\\DEST\\*.*", "OLD      TXT"},
  };
  for (const Case& c : cases) {
    auto k = Launch(c.Args, c.Dir, home_);
    ASSERT_TRUE(k->WaitFor("Total Files")) << c.Args[0] << "\n" << k->Capture();
    std::string row = k->Row(3);
    std::size_t split = row.find("╕");
    ASSERT_NE(split, std::string::npos) << row;
    EXPECT_NE(row.substr(0, split).find(c.Left), std::string::npos) << c.Args[0] << ": " << row;
    EXPECT_NE(row.substr(split).find(c.Right), std::string::npos) << c.Args[0] << ": " << row;
    EXPECT_TRUE(k->WaitFor(c.RightEntry)) << c.Args[0] << "\n" << k->Capture();
    Quit(*k);
  }
}

TEST_F(LauncherE2E, AnArchiveOnTheCommandLineOpensTheViewerOverItsFolder) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP zip is not installed";
  std::ofstream(home_ / "dest" / "alpha.txt") << "alpha\n";
  std::ofstream(home_ / "dest" / "beta.txt") << "beta\n";
  std::string make =
      "cd '" + (home_ / "dest").string() + "' && zip -q pack.zip alpha.txt beta.txt && rm alpha.txt beta.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  auto k = Launch({"dest/pack.zip"}, home_, home_, {}, "alpha.txt");
  ASSERT_TRUE(k->WaitFor("alpha.txt")) << k->Capture();
  EXPECT_NE(k->Capture().find("beta.txt"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Capture().find("C:\\DEST\\PACK.ZIP"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape"});
  ASSERT_TRUE(k->WaitFor("PACK     ZIP")) << k->Capture();
  EXPECT_NE(k->Row(3).find("╒═C:\\DEST\\*.*"), std::string::npos) << k->Capture();
  Quit(*k);
}

// A tarball is an archive on the command line as a ZIP archive is, known by its content.
TEST_F(LauncherE2E, ATarballOnTheCommandLineOpensTheViewerOverItsFolder) {
  std::ofstream(home_ / "dest" / "alpha.txt") << "alpha\n";
  std::string make = "cd '" + (home_ / "dest").string() + "' && tar cJf src.tar.xz alpha.txt && rm alpha.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  auto k = Launch({"dest/src.tar.xz"}, home_, home_, {}, "alpha.txt");
  ASSERT_TRUE(k->WaitFor("alpha.txt")) << k->Capture();
  EXPECT_NE(k->Capture().find("C:\\DEST\\SRCTAR~1.XZ"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Capture().find("tar.xz"), std::string::npos) << k->Capture();
  k->SendKeys({"Escape"});
  ASSERT_TRUE(k->WaitFor("SRCTAR~1 XZ")) << k->Capture();
  Quit(*k);
}

// "Save to Disk" from two homes: each user's copy keeps his start folder; the installed
// program is not written.
TEST_F(LauncherE2E, TwoUsersSaveIntoTheirOwnCopiesAndNeverIntoTheInstalledProgram) {
  const fs::path installed = fs::path(KSTR_LAUNCHER).parent_path() / "dos" / "KSTR.EXE";
  const std::string before = kstr_test::ReadAll(installed);
  const auto stampBefore = fs::last_write_time(installed);
  struct User {
    fs::path Home;
    const char* Folder;
  };
  const User users[] = {{root_ / "ann", "ONE"}, {root_ / "bob", "TWO"}};
  for (const User& u : users) {
    fs::create_directories(u.Home / u.Folder);
    auto k = Launch({}, u.Home / u.Folder, u.Home);
    ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
    k->SendKeys({"/", "C", "S"});
    ASSERT_TRUE(k->WaitFor("Defaults saved to")) << k->Capture();
    EXPECT_NE(k->Capture().find("KSTR.EXE"), std::string::npos);
    k->SendKeys({"x", "Escape", "Escape"});
    Quit(*k);
  }
  for (const User& u : users) {
    auto k = Launch({}, u.Home, u.Home);
    ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
    EXPECT_NE(k->Row(3).find(std::string("╒═C:\\") + u.Folder + "\\*.*"), std::string::npos) << k->Capture();
    Quit(*k);
    EXPECT_TRUE(fs::is_regular_file(u.Home / ".local" / "share" / "kestrelon" / "KSTR.EXE"));
  }
  EXPECT_NE(kstr_test::ReadAll(users[0].Home / ".local/share/kestrelon/KSTR.EXE"),
            kstr_test::ReadAll(users[1].Home / ".local/share/kestrelon/KSTR.EXE"));
  EXPECT_TRUE(kstr_test::ReadAll(installed) == before);
  EXPECT_TRUE(fs::last_write_time(installed) == stampBefore);
}

// The response file goes to the user's temporary folder when the start folder is read-only.
// Root writes anywhere, so as root the program runs as the unprivileged user; it keeps only the
// right to look through folders, so that a private TMPDIR (mode 0700) stays reachable, and
// writes are checked as for any other user.
TEST_F(LauncherE2E, AReadOnlyStartFolderStillLetsF1Compress) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    prefix = {"setpriv",
              "--reuid=65534",
              "--regid=65534",
              "--clear-groups",
              "--inh-caps=+dac_read_search",
              "--ambient-caps=+dac_read_search"};
    std::string probe;
    for (const std::string& word : prefix) probe += word + " ";
    ASSERT_EQ(std::system((probe + "test -x '" + std::string(KSTR_LAUNCHER) + "'").c_str()), 0)
        << "the unprivileged user cannot reach the launcher";
    for (const auto& e : fs::recursive_directory_iterator(root_)) (void)!lchown(e.path().c_str(), 65534, 65534);
    (void)!chown(root_.c_str(), 65534, 65534);
  }
  fs::permissions(home_ / "src", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto k = Launch({"C:\\SRC", "C:\\DEST"}, home_ / "src", home_, prefix);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"Space", "Space", "F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("WORK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("Press any key")) << k->Capture();
  EXPECT_EQ(k->Capture().find("Cannot create temporary response file."), std::string::npos) << k->Capture();
  k->SendKeys({"x"});
  ASSERT_TRUE(k->WaitFor("WORK     ZIP")) << k->Capture();
  std::string test = "unzip -l '" + (home_ / "dest" / "WORK.ZIP").string() + "' | grep -q small.txt";
  EXPECT_EQ(std::system(test.c_str()), 0);
  EXPECT_FALSE(fs::exists(home_ / "src" / "KSTRRESP.$!$"));
  EXPECT_TRUE(fs::is_directory(root_ / "tmp" / ("kstr" + std::to_string(geteuid() == 0 ? 65534 : geteuid()))));
  Quit(*k);
}

// Folders deeper than DOS paths go (the folder started in, the one named, the program's own)
// each get a drive of their own; with no letter left the start is refused by name.
TEST_F(LauncherE2E, FoldersTooDeepForDosGetDrivesOfTheirOwnOrStopTheStart) {
  // C:\\PROJECTS\\CUSTOM~1\\2026\\QUARTE~1\\FINAL-~1\\SIGNED\\BY-LEGAL\\SCANNE~1: 70 characters
  const fs::path deep = home_ / "projects" / "customer-archives" / "2026" / "quarterly-reports" / "final-versions" /
                        "signed" / "by-legal" / "scanned-copies";
  const fs::path out = deep / "output" / "results";
  fs::create_directories(out);
  std::ofstream(deep / "report.txt") << "report\n";
  auto k = Launch({out.string()}, deep, home_);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  // The folder started in is Y: (the highest free letter, Z: holding the root for the program's
  // own folders); the one named lies inside it.
  EXPECT_NE(k->Row(3).find("╒═Y:\\*.*"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Row(3).find("Y:\\OUTPUT\\RESULTS\\*.*"), std::string::npos) << k->Capture();
  EXPECT_NE(k->Capture().find("REPORT   TXT"), std::string::npos) << k->Capture();
  Quit(*k);

  std::string full = "KSTRDRIVES=C=" + home_.string();
  for (char d = 'D'; d <= 'Z'; ++d) full += std::string(";") + d + "=" + (root_ / "tmp").string();
  std::vector<std::string> env;
  for (const std::string& e : UserEnv(home_))
    if (e.rfind("KSTRDRIVES=", 0) != 0) env.push_back(e);
  env.push_back(full);
  // Started in the deep folder, or given it: either way nothing starts, in no other folder.
  for (const bool startedThere : {true, false}) {
    std::vector<std::string> command = {KSTR_LAUNCHER};
    if (!startedThere) command.push_back(out.string());
    TmuxSession refused(command, env, (startedThere ? deep : home_).string(), 200, 25);
    ASSERT_TRUE(refused.WaitFor("SESSION ENDED 1")) << refused.Capture();
    const std::string screen = refused.CaptureJoined();
    EXPECT_NE(screen.find((startedThere ? deep : out).filename().string()), std::string::npos) << screen;
    EXPECT_NE(screen.find("longer than 64 characters"), std::string::npos) << screen;
    EXPECT_NE(screen.find("nothing was started"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Total Files"), std::string::npos) << screen;
  }
}

// Installed under a deep prefix, the program still finds its archivers and runs them.
TEST_F(LauncherE2E, AProgramInstalledDeepFindsAndRunsItsArchivers) {
  const fs::path prefix = root_ / "opt" / "vendor-software" / "kestrelon-archive-manager" / "release-1.0" /
                          "linux-x86_64" / "usr" / "local" / "packages" / "kestrelon" / "bin";
  fs::create_directories(prefix / "dos");
  fs::copy_file(KSTR_LAUNCHER, prefix / "kestrelon");
  for (const auto& e : fs::directory_iterator(fs::path(KSTR_LAUNCHER).parent_path() / "dos"))
    fs::create_symlink(e.path(), prefix / "dos" / e.path().filename());
  std::vector<std::string> env;
  for (const std::string& e : UserEnv(home_))
    if (e.rfind("KSTRDRIVES=", 0) != 0) env.push_back(e);
  env.push_back("KSTRDRIVES=C=" + root_.string());  // the DOS folder's path: 80 characters on C:
  TmuxSession k({(prefix / "kestrelon").string(), "C:\\HOME\\DEST"}, env, (home_ / "src").string());
  ASSERT_EQ(k.WaitForAny({"Total Files", "WARNING - NO archive"}), 0) << k.Capture();
  EXPECT_NE(k.Capture().find("PKZIP/PKUNZIP is active"), std::string::npos) << k.Capture();
  k.SendKeys({"Down", "Space", "F1"});
  ASSERT_TRUE(k.WaitFor("Name Archive File")) << k.Capture();
  k.SendText("WORK");
  k.SendKeys({"Enter"});
  ASSERT_TRUE(k.WaitFor("PKZIP Options")) << k.Capture();
  k.SendText("a");
  ASSERT_TRUE(k.WaitFor("Press any key", std::chrono::seconds(10))) << k.Capture();
  EXPECT_NE(k.Capture().find("Updated 1 archive files."), std::string::npos) << k.Capture();
  k.SendKeys({"x"});
  ASSERT_TRUE(k.WaitFor("WORK     ZIP")) << k.Capture();
  EXPECT_TRUE(fs::is_regular_file(home_ / "dest" / "WORK.ZIP"));
  Quit(k);
}

// The terminal closed while the summary waits: the program ends and its response file goes too.
TEST_F(LauncherE2E, AHangUpAtTheSummaryLeavesNoResponseFile) {
  auto k = Launch({"C:\\DEST"}, home_ / "src", home_);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  k->SendKeys({"Space", "Space", "F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("WORK");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendText("a");
  ASSERT_TRUE(k->WaitFor("Press any key to return", std::chrono::seconds(10))) << k->Capture();
  const fs::path program = home_ / ".local" / "share" / "kestrelon" / "KSTR.EXE";
  ASSERT_GT(kstr_test::ProcessRunning(program), 0);
  k->Tmux({"kill-session", "-t", "e2e"});  // the pane's terminal hangs up
  for (int i = 0; i < 100 && kstr_test::ProcessRunning(program) > 0; ++i) usleep(50 * 1000);
  EXPECT_EQ(kstr_test::ProcessRunning(program), 0);
  EXPECT_FALSE(fs::exists(home_ / "src" / "KSTRRESP.$!$"));
  EXPECT_TRUE(fs::is_regular_file(home_ / "dest" / "WORK.ZIP"));
}

// KSTR.EXE killed while PKZIP works: the launcher ends PKZIP and removes the response file
// before the terminal is the user's again.
TEST_F(LauncherE2E, AKillNineWhileAnArchiverRunsLeavesNothingRunningAndNoResponseFile) {
  {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::ofstream huge(home_ / "src" / "huge.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    for (int i = 0; i < 256; ++i) {
      random.read(block.data(), static_cast<std::streamsize>(block.size()));
      huge.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const fs::path pkzip = fs::canonical(fs::path(KSTR_LAUNCHER).parent_path() / "dos" / "PKZIP.EXE");
  auto k = Launch({"C:\\DEST"}, home_ / "src", home_);
  ASSERT_TRUE(k->WaitFor("HUGE     BIN")) << k->Capture();
  k->SendKeys({"Space", "F1"});
  ASSERT_TRUE(k->WaitFor("Name Archive File")) << k->Capture();
  k->SendText("HUGE");
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("PKZIP Options")) << k->Capture();
  k->SendText("m");  // move: the source would be deleted once the archive is written
  pid_t archiver = 0;
  for (int i = 0; i < 200 && archiver == 0; ++i) {
    archiver = kstr_test::ProcessRunningIn(pkzip, home_ / "src");
    if (archiver == 0) usleep(20 * 1000);
  }
  ASSERT_GT(archiver, 0) << k->Capture();
  ASSERT_TRUE(fs::exists(home_ / "src" / "KSTRRESP.$!$"));
  pid_t program = kstr_test::ProcessRunning(home_ / ".local" / "share" / "kestrelon" / "KSTR.EXE");
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGKILL), 0);
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 137", std::chrono::seconds(10))) << k->Capture();
  // By the time the shell has its terminal back, the archiver is gone and so is the list.
  EXPECT_EQ(kstr_test::ProcessRunningIn(pkzip, home_ / "src"), 0);
  EXPECT_FALSE(fs::exists(home_ / "src" / "KSTRRESP.$!$"));
  EXPECT_EQ(k->Capture().find("done."), std::string::npos) << k->Capture();
  EXPECT_TRUE(fs::exists(home_ / "src" / "huge.bin"));
}

TEST_F(LauncherE2E, AfterKillNineTheShellTerminalEchoesAgain) {
  auto k = Launch({}, home_ / "src", home_);
  ASSERT_TRUE(k->WaitFor("Total Files")) << k->Capture();
  ASSERT_EQ(k->PaneFormat("#{alternate_on}"), "1");
  pid_t pid = kstr_test::ProcessRunning(home_ / ".local" / "share" / "kestrelon" / "KSTR.EXE");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_TRUE(k->WaitFor("SESSION ENDED 137")) << k->Capture();
  EXPECT_EQ(k->PaneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(k->PaneFormat("#{cursor_flag}"), "1");
  EXPECT_EQ(k->PaneFormat("#{mouse_any_flag}"), "0");
  // The line discipline echoes again: typed text shows although nothing reads it.
  k->Tmux({"send-keys", "-t", "e2e", "-l", "typed-after-kill"});  // read by nothing: no wait for it
  EXPECT_TRUE(k->WaitFor("typed-after-kill")) << k->Capture();
}

// A Linux user's tarball in a window: Enter lists it (its DOS name ends in GZ), two members
// tagged, F2 and our extractor's first item put them into the other window.
TEST_F(LauncherE2E, TwoMembersOfATarballTaggedInTheViewerAppearInTheOtherWindow) {
  fs::create_directories(root_ / "tree" / "proj" / "src");
  std::ofstream(root_ / "tree" / "proj" / "README.md") << "read me\n";
  std::ofstream(root_ / "tree" / "proj" / "src" / "main.c") << "int main(void) { return 0; }\n";
  fs::create_directories(home_ / "arch");
  const std::string make =
      "tar czf '" + (home_ / "arch" / "backup.tar.gz").string() + "' -C '" + (root_ / "tree").string() + "' proj";
  ASSERT_EQ(std::system(make.c_str()), 0);
  auto k = Launch({"C:\\ARCH", "C:\\DEST"}, home_, home_);
  ASSERT_TRUE(k->WaitFor("BACKUP~1 GZ")) << k->Capture();
  // The right window is active at the start; Tab until the left one is.
  for (int tries = 0; tries < 50 && k->Row(20).rfind("  Total Files", 0) != 0; ++tries) {
    k->SendKeys({"Tab"});
    k->WaitInputRead();
  }
  ASSERT_EQ(k->Row(20).rfind("  Total Files", 0), 0u) << k->Capture();
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("C:\\ARCH\\BACKUP~1.GZ")) << k->Capture();
  ASSERT_TRUE(k->WaitFor("main.c")) << k->Capture();
  EXPECT_NE(k->Capture().find("tar.gz"), std::string::npos) << k->Capture();
  // proj/, proj/README.md, proj/src/, proj/src/main.c: the second and the fourth.
  k->SendKeys({"Down", "Space", "Down", "Space", "Escape"});
  ASSERT_TRUE(k->WaitFor("XTRACT Options")) << k->Capture();
  k->SendKeys({"Enter"});
  ASSERT_TRUE(k->WaitFor("Press any key")) << k->Capture();
  EXPECT_NE(k->Capture().find("2 files extracted."), std::string::npos) << k->Capture();
  k->SendKeys({"x"});
  ASSERT_TRUE(k->WaitFor("README   MD")) << k->Capture();
  EXPECT_TRUE(k->WaitFor("MAIN     C")) << k->Capture();
  EXPECT_EQ(kstr_test::ReadAll(home_ / "dest" / "README.md"), "read me\n");
  EXPECT_EQ(kstr_test::ReadAll(home_ / "dest" / "main.c"), "int main(void) { return 0; }\n");
  EXPECT_FALSE(fs::exists(home_ / "dest" / "proj"));
  Quit(*k);
}

}  // namespace
