#include "platform/host/host_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

extern char** environ;

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The pointers borrow the storage of the given strings, so those must stay alive and unchanged
// while the result is used. The closing null is the end mark execve looks for.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string FindHostProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t end = folders.find(':');
    std::string_view folder = folders.substr(0, end);
    // An empty entry is the current folder, as for the host's own program search.
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate.push_back('/');
    candidate.append(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string_view::npos) return "";
    folders.remove_prefix(end + 1);
  }
}

int StartHostProgram(const std::string& path, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& dir, const ChildStreams& streams, const std::vector<int>& closeInChild) {
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(env);
  // The child reports a failed exec through this pipe, so the caller gets a real error.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    int saved = errno;
    close(report[0]);
    close(report[1]);
    errno = saved;
    return -1;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    if (streams.In >= 0 && streams.In != 0) dup2(streams.In, 0);
    if (streams.Out >= 0 && streams.Out != 1) dup2(streams.Out, 1);
    for (int fd : closeInChild)
      if (fd > 2) close(fd);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    int error = 0;
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      error = errno;
    } else {
      execve(path.c_str(), args.data(), envp.data());
      error = errno;
    }
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    WaitHostProgram(pid);
    errno = error;
    return -1;
  }
  return pid;
}

int WaitHostProgram(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGINT, signal 2, gives 130.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> HostCommandFromVariable(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return {};
  std::istringstream in(value);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return {};
  std::string program = FindHostProgram(words[0]);
  if (program.empty()) return {};
  words[0] = program;
  return words;
}

std::vector<std::string> CurrentHostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}
