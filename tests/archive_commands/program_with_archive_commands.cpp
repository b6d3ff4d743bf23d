// The program as KSTR.EXE starts it, with the archive commands installed and the response
// file fixed where the main loop starts: what the finished start-up will do.
#include <string>
#include <vector>

#include "app/archive_commands.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "archivers/response_file.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"

int main(int argc, char** argv) {
  DosInitHost();
  std::vector<std::string> params = DosSplitCommandLine(DosCommandLine(argc, argv));
  std::uint16_t count = StartProgram(params);
  InstallArchiveCommandHooks();
  FixResponseFilePath();
  MainLoop(0, count);
}
