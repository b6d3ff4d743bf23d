// KSTR.EXE: the DOS program. It takes its command line as DOS gives it.
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

int main(int argc, char** argv) {
  DosInitHost();
  std::vector<std::string> params = DosSplitCommandLine(DosCommandLine(argc, argv));
  StartProgram(params);
  // The command keys come with the main loop; until then the screen start-up builds is shown
  // and any key leaves through the normal way out.
  PutText(" The command keys are not built yet: any key quits. ", 20, 14, 0x4F);
  UpdateScreen();
  ReadKeyCode();
  ExitProgram();
}
