// A stand-in command processor for tests: appends to $KSTR_RECORD one line per call, "argc|"
// followed by the private command line (or "<none>"), and ends with the exit code in $KSTR_EXIT
// (0 without it).
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
  const char* record = std::getenv("KSTR_RECORD");
  if (!record) return 1;
  std::FILE* f = std::fopen(record, "ab");
  if (!f) return 1;
  const char* line = std::getenv("KSTRCMDLINE");
  std::fprintf(f, "%d|%s\n", argc, line ? line : "<none>");
  std::fclose(f);
  const char* exitCode = std::getenv("KSTR_EXIT");
  return exitCode ? std::atoi(exitCode) : 0;
}
