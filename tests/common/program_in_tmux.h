// The program in a real terminal: its environment as a user has it, its start in a private
// tmux server up to its first screen, and the processes it leaves running.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tmux_session.h"

namespace kstr_test {

// A home of its own under root, C: on root and Z: on the host root, a colour terminal of the
// kind given, UTF-8; then the variables in more.
inline std::vector<std::string> ProgramEnv(const fs::path& root, const std::vector<std::string>& more = {},
                                           const std::string& term = "xterm-256color") {
  std::vector<std::string> env = PrivateHomeEnv(root);
  env.insert(env.end(), {"KSTRDRIVES=C=" + root.string() + ";Z=/", "TERM=" + term, "LANG=C.UTF-8"});
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// command started in the folder dir; the wait ends when the screen shows one of ready. A machine
// without archiver programs warns first: the warning is answered with Enter.
inline std::unique_ptr<TmuxSession> LaunchInTmux(const std::vector<std::string>& command,
                                                 const std::vector<std::string>& env, const fs::path& dir,
                                                 const std::vector<std::string>& ready = {"Total Files"},
                                                 int columns = 80, int rows = 25) {
  auto session = std::make_unique<TmuxSession>(command, env, dir.string(), columns, rows);
  std::vector<std::string> ends = {"WARNING - NO archive"};
  ends.insert(ends.end(), ready.begin(), ready.end());
  if (session->WaitForAny(ends) == 0) session->SendKeys({"Enter"});
  return session;
}

// The process running the file at exe (its /proc entry names the file) and, when dir is given,
// in that host folder (a program run for one test, not another test's); 0 when none is.
inline pid_t ProcessRunningIn(const fs::path& exe, const fs::path& dir) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(proc)) {
    char link[PATH_MAX], cwd[PATH_MAX];
    const std::string base = std::string("/proc/") + e->d_name;
    ssize_t n = readlink((base + "/exe").c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    if (fs::path(link) != exe) continue;
    if (!dir.empty()) {
      ssize_t m = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
      if (m <= 0) continue;
      cwd[m] = '\0';
      if (fs::path(cwd) != dir) continue;
    }
    found = static_cast<pid_t>(std::atoi(e->d_name));
  }
  closedir(proc);
  return found;
}
inline pid_t ProcessRunning(const fs::path& exe) { return ProcessRunningIn(exe, {}); }

}  // namespace kstr_test
