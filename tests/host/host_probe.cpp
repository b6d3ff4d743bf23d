// Started by the child-process test with the child environment of its parent: resolves the
// DOS paths of its command line and prints, one per line, "path=host path", then the
// current directory and whether the private command line is still in the environment.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/dos.h"

int main(int argc, char** argv) {
  DosInitHost();
  std::string line = DosCommandLine(argc, argv);
  for (const std::string& path : DosSplitCommandLine(line)) {
    std::string host;
    uint16_t err = DosToHostPath(path, host);
    std::printf("%s=%s\n", path.c_str(), err == DosOk ? host.c_str() : ("error " + std::to_string(err)).c_str());
  }
  std::printf("cwd=%s\n", DosCurDirOf(0).c_str());
  std::printf("cmdline-left=%s\n", std::getenv("KSTRCMDLINE") ? "yes" : "no");
  return 0;
}
