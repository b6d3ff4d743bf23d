// Running a program for a side-by-side benchmark: in a folder, with no terminal input or
// output, and environment additions ("NAME=value").
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_corpus {

// True when it ran and ended with status 0; with anyStatus, whatever status it ended with
// (Debian's arc x returns a status that tells nothing, so its files are compared instead).
inline bool RunQuietly(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const std::vector<std::string>& env = {},
                       bool anyStatus = false) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && (anyStatus || WEXITSTATUS(status) == 0);
}

}  // namespace bench_corpus
