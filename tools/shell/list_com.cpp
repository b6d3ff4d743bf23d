// LIST.COM: shows a file given by its DOS path, or its standard input when that is a pipe
// (" | LIST.COM /S"), through the host pager ($PAGER, else less). Without a pager it pages by
// itself, a key between pages.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/host_exec.h"

namespace {

int TerminalRows(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 2) return ws.ws_row;
  return 25;
}

// One key from the terminal, unbuffered; false when the user asks to stop (Esc, q).
bool WaitPageKey(int tty, const char* prompt) {
  termios saved{};
  bool raw = tcgetattr(tty, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &t);
  }
  (void)!write(1, prompt, std::strlen(prompt));
  char c = 0;
  ssize_t n = read(tty, &c, 1);
  if (raw) tcsetattr(tty, TCSANOW, &saved);
  (void)!write(1, "\r\n", 2);
  return n == 1 && c != 27 && c != 'q' && c != 'Q';
}

// Plain paging of a stream: a screenful at a time while a terminal is there to ask.
int PageByItself(int in) {
  int tty = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  int rows = TerminalRows(tty >= 0 ? tty : 1) - 1;
  FILE* f = fdopen(in, "rb");
  if (!f) return 1;
  int lines = 0;
  bool quit = false;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    std::putchar(c);
    if (c == '\n' && ++lines == rows && tty >= 0) {
      std::fflush(stdout);
      if (!WaitPageKey(tty, "-- More -- (any key, Esc to quit)")) {
        quit = true;
        break;
      }
      lines = 0;
    }
  }
  std::fflush(stdout);
  // The last page stays until it is read, as the program's screen comes back after it.
  if (!quit && tty >= 0) WaitPageKey(tty, "-- End -- (any key)");
  std::fclose(f);
  if (tty >= 0) close(tty);
  return 0;
}

std::vector<std::string> Pager() {
  std::vector<std::string> pager = HostCommandFromVariable("PAGER");
  if (!pager.empty()) return pager;
  std::string less = FindHostProgram("less");
  if (!less.empty()) return {less};
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  DosInitHost();
  std::string file;
  for (const std::string& word : DosSplitCommandLine(DosCommandLine(argc, argv))) {
    if (word.empty() || word[0] == '/') continue;  // "/S": read standard input
    file = word;
  }
  std::string host;
  if (!file.empty() && DosToHostPath(file, host, true) != 0) {
    std::fprintf(stderr, "LIST: cannot find %s\n", file.c_str());
    return 2;
  }
  std::vector<std::string> pager = Pager();
  if (!pager.empty()) {
    if (!host.empty()) pager.push_back(host);
    int pid = StartHostProgram(pager[0], pager, CurrentHostEnvironment(), "", {}, {});
    if (pid >= 0) return WaitHostProgram(pid);
  }
  int in = 0;
  if (!host.empty()) {
    in = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      std::fprintf(stderr, "LIST: cannot read %s\n", file.c_str());
      return 2;
    }
  }
  return PageByItself(in);
}
