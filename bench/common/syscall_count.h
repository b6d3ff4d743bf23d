// System calls a compared program makes, counted by strace -f -c over all its threads; -1 when
// strace is not installed or the run failed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/timed_run.h"

namespace bench_corpus {

inline bool HaveStrace() { return access("/usr/bin/strace", X_OK) == 0; }

inline long CountSyscalls(std::vector<std::string> argv, const std::string& cwd, const std::string& root, unsigned cpus,
                          const std::string& reportFile) {
  if (!HaveStrace()) return -1;
  argv.insert(argv.begin(), {"/usr/bin/strace", "-f", "-c", "-o", reportFile});
  if (TimeRun(argv, cwd, root, cpus).seconds < 0) return -1;
  // The last line: "100.00 seconds usecs/call calls [errors] total".
  std::ifstream in(reportFile);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.find("total") != std::string::npos) last = line;
  }
  std::istringstream fields(last);
  std::string percent, seconds, usecs;
  long calls = -1;
  fields >> percent >> seconds >> usecs >> calls;
  return calls;
}

}  // namespace bench_corpus
