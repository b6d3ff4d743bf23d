/*
 * Asks on standard output and takes the answer from standard input. AskYesNo reads single keys
 * straight from a terminal, or whole lines through std::cin when input is redirected;
 * ReadConsoleLine uses std::cin in both cases. Redirected answers are echoed, so the output shows
 * them as a terminal would.
 */
#include "common/console_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace {

// One key from the terminal without waiting for Enter; -1 at end of input. Ctrl-C arrives as
// a key (no signal), so the terminal is never left without echo.
int ReadTerminalKey() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  // One byte and no timeout: read blocks until a key arrives.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char c = 0;
  ssize_t n;
  // A read interrupted by a signal is repeated, or it would pass for end of input.
  do {
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}

}  // namespace

bool AskYesNo(const std::string& question) {
  std::cout << question << std::flush;
  if (isatty(STDIN_FILENO)) {
    for (;;) {
      int key = ReadTerminalKey();
      // End of input, Esc (27) and Ctrl-C (3) all count as No.
      if (key < 0 || key == 27 || key == 3) break;
      key = std::toupper(key);
      if (key == 'Y' || key == 'N') {
        std::cout << static_cast<char>(key) << "\n" << std::flush;
        return key == 'Y';
      }
    }
    std::cout << "N\n" << std::flush;
    return false;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    // Only the first character after the blanks counts: "  yes" is Yes, and anything not starting
    // with Y is No.
    int key = std::toupper(static_cast<unsigned char>(line[first]));
    std::cout << static_cast<char>(key) << "\n" << std::flush;
    return key == 'Y';
  }
  std::cout << "N\n" << std::flush;
  return false;
}

bool ReadConsoleLine(const std::string& prompt, size_t maxLength, std::string& line) {
  std::cout << prompt << std::flush;
  line.clear();
  if (!std::getline(std::cin, line)) {
    std::cout << "\n" << std::flush;
    return false;
  }
  // The CR of a CR LF line goes first, so it does not count towards maxLength.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxLength) line.resize(maxLength);
  if (!isatty(STDIN_FILENO)) std::cout << line << "\n" << std::flush;
  return true;
}
