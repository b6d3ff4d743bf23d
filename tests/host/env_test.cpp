// The DOS environment, the child environment and the private command line, and a child
// process that resolves DOS paths exactly as its parent.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "host_fixture.h"

namespace {

// Restores an environment variable when the test ends.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : Name(name) {
    const char* v = getenv(name);
    // A variable set to the empty text and one that is not set are different states. Had keeps
    // them apart, so the destructor puts an empty value back but unsets what was absent before.
    Had = v != nullptr;
    if (Had) Value = v;
  }
  ~SavedEnv() {
    if (Had)
      setenv(Name.c_str(), Value.c_str(), 1);
    else
      unsetenv(Name.c_str());
  }

 private:
  std::string Name, Value;
  bool Had = false;
};

// Splits at the first '=' only, since a value may hold more of them: "KSTRDRIVES=C=/x;D=/y" gives
// the key KSTRDRIVES and the value "C=/x;D=/y". If a name occurs twice, the later entry wins.
std::map<std::string, std::string> AsMap(const std::vector<std::string>& env) {
  std::map<std::string, std::string> m;
  for (const std::string& e : env) m[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
  return m;
}

TEST_F(HostTest, PathAndComspecInDosForm) {
  // Declared before the first setenv, so both variables are restored even when an ASSERT leaves
  // the test early.
  SavedEnv path("PATH"), comspec("COMSPEC");
  Dir("c/BIN");
  Dir("d/Tools Folder");
  // Two of the four parts lie on mapped drives. "/nowhere/outside" is on no drive and "relative"
  // is no full path, so the DOS form below has only two parts, joined by ';' and with the short
  // name for the folder with a blank.
  std::string hostPath = C + "/BIN:/nowhere/outside:" + D + "/Tools Folder:relative";
  setenv("PATH", hostPath.c_str(), 1);
  setenv("COMSPEC", (C + "/BIN/COMMAND.COM").c_str(), 1);
  EXPECT_EQ(DosGetEnv("PATH"), "C:\\BIN;D:\\TOOLSF~1");
  EXPECT_EQ(DosGetEnv("COMSPEC"), "C:\\BIN\\COMMAND.COM");
  EXPECT_EQ(DosGetEnv("path"), "");  // names are compared exactly
  auto dos = AsMap(DosEnvironment());
  EXPECT_EQ(dos["PATH"], "C:\\BIN;D:\\TOOLSF~1");
  // A child gets the host forms back, and what it needs to see the same drives.
  ASSERT_EQ(DosChDir("C:\\BIN"), DosOk);
  setenv("KSTRCMDLINE", "stale", 1);
  auto child = AsMap(DosChildEnvironment("/C DIR"));
  // The child gets the complete host string, including the two parts that the DOS form leaves out.
  EXPECT_EQ(child["PATH"], hostPath);
  EXPECT_EQ(child["COMSPEC"], C + "/BIN/COMMAND.COM");
  EXPECT_EQ(child["KSTRDRIVES"], "C=" + C + ";D=" + D);
  // One current directory for each drive: C: was moved to BIN above, D: still stands at its root.
  EXPECT_EQ(child["KSTRDOSDIRS"], "C:\\BIN;D:\\");
  EXPECT_EQ(child["KSTRDOSDRIVE"], "C");
  EXPECT_EQ(child["KSTRCMDLINE"], "/C DIR");
  EXPECT_EQ(AsMap(DosChildEnvironment()).count("KSTRCMDLINE"), 0u);  // the stale one is not passed on
  unsetenv("KSTRCMDLINE");
}

TEST(DosCommandLineTest, PrivateChannelFirstThenArguments) {
  SavedEnv saved("KSTRCMDLINE");
  char prog[] = "PKZIP.EXE", a1[] = "-a", a2[] = "X.ZIP";
  char* argv[] = {prog, a1, a2, nullptr};
  setenv("KSTRCMDLINE", "-a -sSECRET  X.ZIP @LIST", 1);
  // The private line wins over argv and comes back unchanged, double blank included.
  EXPECT_EQ(DosCommandLine(3, argv), "-a -sSECRET  X.ZIP @LIST");
  EXPECT_EQ(getenv("KSTRCMDLINE"), nullptr);  // not left for grandchildren
  // The first call used the variable up, so the same call now joins the arguments with single
  // blanks, leaving out the program name.
  EXPECT_EQ(DosCommandLine(3, argv), "-a X.ZIP");
  EXPECT_EQ(DosCommandLine(1, argv), "");
}

// A run of blanks and tabs is one separator, and those at either end give no empty words.
TEST(DosCommandLineTest, SplitsAtBlanksAndTabs) {
  using V = std::vector<std::string>;
  struct Case {
    const char* Line;
    V Words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-a X.ZIP", {"-a", "X.ZIP"}},
      {"  -ex\t\tC:\\A.ZIP   @C:\\KSTRRESP.$!$ ", {"-ex", "C:\\A.ZIP", "@C:\\KSTRRESP.$!$"}},
      {"\"two words\"", {"\"two", "words\""}},  // no quoting
  };
  for (const Case& c : cases) EXPECT_EQ(DosSplitCommandLine(c.Line), c.Words) << c.Line;
}

// Runs the probe with the child environment; its output, one "key=value" per line.
std::map<std::string, std::string> RunProbe(const std::string& commandLine) {
  std::vector<std::string> env = DosChildEnvironment(commandLine);
  std::vector<char*> envp;
  // envp only points into the strings of env, so env must stay alive and unchanged until the spawn
  // is done.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char probe[] = KSTR_HOST_PROBE;
  char* argv[] = {probe, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, probe, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the reading starts: while it is open, read
  // never reports the end and the loop below would hang.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  EXPECT_EQ(rc, 0);
  int status = 0;
  // Waiting comes after reading, because a probe that fills the pipe cannot exit until it is
  // drained. After a failed spawn pid is no child's number, so there is nothing to wait for.
  if (rc == 0) waitpid(pid, &status, 0);
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  return lines;
}

TEST_F(HostTest, ChildResolvesTheSameDosPaths) {
  // The two names differ only in case. README.TXT keeps its own name and readme.txt is reached as
  // README~1.TXT, a choice that the child has to make in the same way.
  Put("c/WORK/readme.txt");
  Put("c/WORK/README.TXT");
  Put("c/WORK/Long Report.doc");
  Dir("d/DATA");
  ASSERT_EQ(DosChDir("C:\\WORK"), DosOk);
  ASSERT_EQ(DosChDir("D:\\DATA"), DosOk);
  std::vector<std::string> paths = {"README.TXT", "README~1.TXT", "LONGRE~1.DOC", "C:NEW.TXT",
                                    "D:OUT.ZIP",  "..\\UP.TXT",   "\\ROOT.TXT",   "Q:\\X"};
  std::string line;
  // The paths travel as one blank-separated line, so none of them may contain a blank.
  for (const std::string& p : paths) line += p + " ";
  auto got = RunProbe(line);
  ASSERT_FALSE(got.empty()) << "the probe printed nothing";
  for (const std::string& p : paths) {
    std::string host;
    uint16_t err = DosToHostPath(p, host);
    // The parent's own answer is the expected one, errors included: for the unmapped Q: both sides
    // must give the same error number.
    EXPECT_EQ(got[p], err == DosOk ? host : "error " + std::to_string(err)) << p;
  }
  EXPECT_EQ(got["README~1.TXT"], C + "/WORK/readme.txt");  // the host file, not just a name
  EXPECT_EQ(got["cwd"], "C:\\WORK");
  EXPECT_EQ(got["cmdline-left"], "no");
}

}  // namespace
