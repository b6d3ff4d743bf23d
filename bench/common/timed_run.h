// Timing one of the compared programs as a process: in a folder, output to /dev/null, drive C:
// on the benchmark's folder, pinned to a number of processors.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench_corpus {

struct TimedRun {
  double seconds;  // wall time; -1 when the program failed
  long peakKb;     // its maximum resident set
};

// Runs argv in cwd with KSTRDRIVES=C=root and no KSTRCMDLINE, on the last cpus processors of
// this process's own set (0: all of them; the first ones take more of the machine's
// interrupts). With a peakFile the peak comes from /usr/bin/time where it is installed (the
// child's own, not the forked benchmark's), else from the child's resource usage.
inline TimedRun TimeRun(std::vector<std::string> argv, const std::string& cwd, const std::string& root,
                        unsigned cpus = 0, const std::string& peakFile = "") {
  const bool timed = !peakFile.empty() && access("/usr/bin/time", X_OK) == 0;
  if (timed) argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (cpus > 0) {
      cpu_set_t set, mine;
      sched_getaffinity(0, sizeof mine, &mine);
      CPU_ZERO(&set);
      for (int c = CPU_SETSIZE - 1, taken = 0; c >= 0 && taken < static_cast<int>(cpus); --c) {
        if (CPU_ISSET(c, &mine)) {
          CPU_SET(c, &set);
          ++taken;
        }
      }
      sched_setaffinity(0, sizeof set, &set);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setenv("KSTRDRIVES", ("C=" + root).c_str(), 1);
    unsetenv("KSTRCMDLINE");
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  long peak = usage.ru_maxrss;
  if (timed) {
    std::ifstream in(peakFile);
    in >> peak;
  }
  return {ok ? seconds : -1, peak};
}

}  // namespace bench_corpus
