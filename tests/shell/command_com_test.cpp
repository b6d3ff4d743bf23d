// COMMAND.COM and LIST.COM as processes, on a temporary drive C: with the build's DOS folder as
// drive D: on the DOS PATH.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/scratch_folder.h"
#include "../common/read_all.h"
#include "platform/host/dos_drives.h"
#include "platform/host/host_exec.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

std::string ReadFd(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  return s;
}

void WriteFile(const fs::path& p, const std::string& text, bool executable = false) {
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

class CommandCom : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-shell");
    fs::create_directory(root_ / "sub");
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  // Runs COMMAND.COM with the command text handed over privately, as the program does.
  Result Run(const std::string& commandText, const std::vector<std::string>& extraEnv = {}) {
    std::string dosDir = KSTR_DOS_DIR;
    std::vector<std::string> env = {
        "KSTRDRIVES=C=" + root_.string() + ";D=" + dosDir,
        "KSTRDOSDIRS=C:\\;D:\\",
        "KSTRDOSDRIVE=C",
        "PATH=" + dosDir + ":/usr/bin:/bin",
        "HOME=" + root_.string(),
        "PAGER=cat",
    };
    if (!commandText.empty()) env.push_back("KSTRCMDLINE=" + commandText);
    for (const std::string& extra : extraEnv) {
      std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(extra);
    }
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      int devnull = open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
      close(out[0]);
      close(err[0]);
      std::string prog = dosDir + "/COMMAND.COM";
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      char* argv[] = {prog.data(), nullptr};
      if (chdir(root_.c_str()) != 0) _exit(125);
      execve(prog.c_str(), argv, envp.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Result r;
    r.Out = ReadFd(out[0]);
    r.Err = ReadFd(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  fs::path root_;
};

TEST_F(CommandCom, PipesOneOfOurProgramsIntoAnother) {
  Result r = Run("/C ECHO hello there | LIST.COM /S");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "hello there\r\n");
}

TEST_F(CommandCom, RedirectsToFilesAndAppends) {
  EXPECT_EQ(Run("/C ECHO one > C:\\SUB\\OUT.TXT").Status, 0);
  EXPECT_EQ(Run("/C ECHO two>>SUB\\OUT.TXT").Status, 0);
  EXPECT_EQ(kstr_test::ReadAll(root_ / "sub" / "OUT.TXT"), "one\r\ntwo\r\n");
  // A program's input from a file, its output to another.
  Result r = Run("/C LIST.COM /S < SUB\\OUT.TXT > COPY.TXT");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(kstr_test::ReadAll(root_ / "COPY.TXT"), "one\r\ntwo\r\n");
}

TEST_F(CommandCom, UnknownCommandIsReported) {
  Result r = Run("/C NOSUCHPROG arg");
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("Bad command or file name"), std::string::npos);
}

TEST_F(CommandCom, HostProgramGetsHostPathsForDosPaths) {
  WriteFile(root_ / "sub" / "A Long Name.text", "long contents\n");
  WriteFile(root_ / "sub" / "notes.txt", "short contents\n");
  // The long name is reached through its 8.3 alias, the short one by its upper-case form.
  Result r = Run("/C cat C:\\SUB\\ALONGN~1.TEX SUB\\NOTES.TXT");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "long contents\nshort contents\n");
}

TEST_F(CommandCom, CommandTextReachesDosProgramsPrivately) {
  // A DOS program of ours records how its command line arrived.
  WriteFile(root_ / "REC.COM", "#!/bin/sh\nprintf '%s|%s' \"$KSTRCMDLINE\" \"$#\" > \"$HOME/rec.out\"\n", true);
  Result r = Run("/C REC -a  C:\\WORK.ZIP @C:\\KSTRRESP.$!$");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(kstr_test::ReadAll(root_ / "rec.out"), "-a  C:\\WORK.ZIP @C:\\KSTRRESP.$!$|0");
}

TEST_F(CommandCom, FileNamesNeverRunCommands) {
  const std::string hostile = "a;b$(touch PWNED)`touch PWNED2`'q'&x.txt";
  WriteFile(root_ / hostile, "safe\n");
  // The program composes commands from DOS names: the host name's alias reaches the host
  // program as one plain argument.
  ASSERT_TRUE(DosInitHostWith("C=" + root_.string()));
  std::string dosName = HostToDosPath((root_ / hostile).string());
  ASSERT_FALSE(dosName.empty());
  Result r = Run("/C cat " + dosName);
  EXPECT_EQ(r.Out, "safe\n") << dosName << " " << r.Err;
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));
  EXPECT_FALSE(fs::exists(root_ / "PWNED2"));
}

TEST_F(CommandCom, BatchFilesTakeArguments) {
  WriteFile(root_ / "GREET.BAT", "@ECHO OFF\r\nECHO hi %1\r\nECHO bye %2 > SUB\\BYE.TXT\r\n");
  Result r = Run("/C GREET ann bob");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "hi ann\r\n");
  EXPECT_EQ(kstr_test::ReadAll(root_ / "sub" / "BYE.TXT"), "bye bob\r\n");
}

TEST_F(CommandCom, ExitStatusIsTheLastProgramsAndEmptyCommandStartsTheShell) {
  EXPECT_EQ(Run("/C false").Status, 1);
  EXPECT_EQ(Run("/C true").Status, 0);
  // No command: the user's shell runs, in the current directory, until it exits.
  WriteFile(root_ / "myshell", "#!/bin/sh\npwd > \"$HOME/shell.out\"\nexit 3\n", true);
  EXPECT_EQ(Run("/C CD SUB").Status, 0);
  Result r = Run("", {"SHELL=" + (root_ / "myshell").string(), "KSTRDOSDIRS=C:\\SUB;D:\\"});
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_EQ(kstr_test::ReadAll(root_ / "shell.out"), fs::canonical(root_ / "sub").string() + "\n");
}

TEST_F(CommandCom, ListPagesByItselfWithoutPager) {
  WriteFile(root_ / "TEXT.TXT", "line 1\nline 2\n");
  Result r = Run("/C LIST.COM TEXT.TXT", {"PAGER=no-such-pager-here", "PATH=" + std::string(KSTR_DOS_DIR)});
  // No pager and no terminal: the text comes out whole.
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "line 1\nline 2\n");
}

}  // namespace

namespace {

TEST_F(CommandCom, QeditOpensTheHostPathInTheUsersEditor) {
  // An "editor" that writes down what it was asked to open.
  WriteFile(root_ / "myeditor", "#!/bin/sh\nprintf '%s' \"$1\" > \"$HOME/edited.txt\"\n", true);
  WriteFile(root_ / "sub" / "notes.txt", "text\n");
  Result r = Run("/C QEDIT C:\\SUB\\NOTES.TXT", {"VISUAL=" + (root_ / "myeditor").string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(kstr_test::ReadAll(root_ / "edited.txt"), fs::canonical(root_ / "sub" / "notes.txt").string());
}

TEST_F(CommandCom, QeditWithoutAnyEditorSaysSo) {
  // No VISUAL or EDITOR, and a PATH that holds neither nano nor vi.
  Result r = Run("/C QEDIT NOTES.TXT", {"PATH=" + std::string(KSTR_DOS_DIR)});
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Out.find("no editor found"), std::string::npos) << r.Out;
}

}  // namespace
