// QEDIT.COM: opens the file given by its DOS path in the host's editor: $VISUAL, $EDITOR,
// else nano or vi, whichever exists.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/host_exec.h"

namespace {

// The first element is the program main starts and the rest are its arguments. A variable that
// yields no words falls through to the next choice, so VISUAL wins over EDITOR and both win over
// nano and vi.
std::vector<std::string> Editor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> editor = HostCommandFromVariable(variable);
    if (!editor.empty()) return editor;
  }
  for (const char* name : {"nano", "vi"}) {
    std::string path = FindHostProgram(name);
    if (!path.empty()) return {path};
  }
  return {};
}

// Returns at once when input is not a terminal, so a redirected run never blocks. The loop eats
// the whole line, not one key, and ends at EOF too.
void WaitForKeyOnTerminal() {
  if (!isatty(0)) return;
  std::fputs("Press Enter to continue...", stdout);
  std::fflush(stdout);
  for (int c; (c = std::getchar()) != EOF && c != '\n';) {}
}

}  // namespace

int main(int argc, char** argv) {
  DosInitHost();
  std::vector<std::string> words = DosSplitCommandLine(DosCommandLine(argc, argv));
  std::vector<std::string> editor = Editor();
  if (editor.empty()) {
    std::fputs("QEDIT: no editor found. Set VISUAL or EDITOR, or install nano or vi.\n", stdout);
    WaitForKeyOnTerminal();
    return 1;
  }
  // Only the first word counts; without one the editor starts with no file.
  if (!words.empty()) {
    std::string host;
    if (DosToHostPath(words[0], host) != 0) {
      std::printf("QEDIT: invalid path %s\n", words[0].c_str());
      WaitForKeyOnTerminal();
      return 2;
    }
    // Appended as one element of its own, so a path with spaces is not split.
    editor.push_back(host);
  }
  int pid = StartHostProgram(editor[0], editor, CurrentHostEnvironment(), "", {}, {});
  if (pid < 0) {
    std::printf("QEDIT: cannot start %s\n", editor[0].c_str());
    return 1;
  }
  return WaitHostProgram(pid);
}
