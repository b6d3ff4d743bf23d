// KSTR.EXE: the DOS program. It takes its command line as DOS gives it.
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"

int main(int argc, char** argv) {
  DosInitHost();
  ProgramFile = RunningProgramFile(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> params = DosSplitCommandLine(DosCommandLine(argc, argv));
  std::uint16_t count = StartProgram(params);
  MainLoop(0, count);
}
