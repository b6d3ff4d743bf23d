// KSTR.EXE: the DOS program. It takes its command line as DOS gives it; started from a Linux
// shell, each word stays one parameter and host paths are shown through their drives.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "viewer/viewer.h"
#include "core/file_list.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/held_files.h"

int main(int argc, char** argv) {
  // Relative host paths on the command line are the shell's: taken before the DOS current
  // directory moves the host one.
  char cwd[PATH_MAX];
  std::string startDir = getcwd(cwd, sizeof cwd) ? cwd : "";
  DosInitHost();
  AdoptHeldFilesChannel();
  ProgramFile = RunningProgramFile(argc > 0 ? argv[0] : nullptr);
  const bool fromDos = getenv("KSTRCMDLINE") != nullptr;
  std::vector<std::string> params =
      fromDos ? DosSplitCommandLine(DosCommandLine(argc, argv)) : DosFormOfArguments({argv + 1, argv + argc}, startDir);
  // Starting in another folder than the one asked for would have F2 extract there.
  const std::string tooDeep = TooDeepStartFolder(params, startDir);
  if (!tooDeep.empty()) {
    std::fprintf(stderr, "%s; nothing was started.\n", tooDeep.c_str());
    return 1;
  }
  // What the start-up leaves out is said before the screen takes the terminal, where it is
  // still to be read once the screen has gone.
  const std::vector<std::string> typed = fromDos ? params : std::vector<std::string>(argv + 1, argv + argc);
  for (const std::string& note : IgnoredStartWords(params, typed)) std::fprintf(stderr, "%s\n", note.c_str());
  std::uint16_t count = StartProgram(params);
  if (StartArchive().empty()) MainLoop(0, count);
  MainLoopStart(0, count);
  MainLoopTurn();  // the first turn gives the left window, the archive's folder, the focus
  OpenArchiveFromWindow(StartArchive());
  ContinueAt(LoopNext::Redraw, ActiveCount);
  for (;;) MainLoopTurn();
}
