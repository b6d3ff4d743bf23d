// Stands in for the command processor: appends the private command line it was given to
// $KSTR_RECORD, one line per call, and when $KSTR_WATCH names a file that exists at the time
// of the call, appends that file's bytes to $KSTR_RECORD.watch, after a "--" line. A call whose
// command line holds the text of $KSTR_FAIL ends with exit code $KSTR_FAIL_STATUS, else 2, as
// an archiver that did nothing does (1: it did part of the work).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main() {
  const char* record = std::getenv("KSTR_RECORD");
  if (!record) return 1;
  const char* line = std::getenv("KSTRCMDLINE");
  std::ofstream(record, std::ios::binary | std::ios::app) << (line ? line : "<none>") << "\n";
  const char* fail = std::getenv("KSTR_FAIL");
  const char* failStatus = std::getenv("KSTR_FAIL_STATUS");
  const int status = fail && *fail && line && std::string(line).find(fail) != std::string::npos
                         ? (failStatus ? std::atoi(failStatus) : 2)
                         : 0;
  const char* watch = std::getenv("KSTR_WATCH");
  if (!watch) return status;
  std::ifstream watched(watch, std::ios::binary);
  if (!watched) return status;
  std::ostringstream bytes;
  bytes << watched.rdbuf();
  std::ofstream(std::string(record) + ".watch", std::ios::binary | std::ios::app) << "--\n" << bytes.str();
  return status;
}
