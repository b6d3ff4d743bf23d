// Stands in for the command processor: appends the private command line it was given to
// $KSTR_RECORD, one line per call, and when $KSTR_WATCH names a file that exists at the time
// of the call, appends that file's bytes to $KSTR_RECORD.watch, after a "--" line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int main() {
  const char* record = std::getenv("KSTR_RECORD");
  if (!record) return 1;
  const char* line = std::getenv("KSTRCMDLINE");
  std::ofstream(record, std::ios::binary | std::ios::app) << (line ? line : "<none>") << "\n";
  const char* watch = std::getenv("KSTR_WATCH");
  if (!watch) return 0;
  std::ifstream watched(watch, std::ios::binary);
  if (!watched) return 0;
  std::ostringstream bytes;
  bytes << watched.rdbuf();
  std::ofstream(std::string(record) + ".watch", std::ios::binary | std::ios::app) << "--\n" << bytes.str();
  return 0;
}
