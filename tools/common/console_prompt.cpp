#include "common/console_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The terminal in key-at-a-time mode for as long as it lives. Ctrl-C arrives as a key (no
// signal), so the terminal is never left without echo. It is set before the question is shown:
// a key typed the moment the question appears must not reach a terminal still in line mode,
// where Ctrl-C would end the program.
class KeyMode {
 public:
  KeyMode() : set_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!set_) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~KeyMode() {
    if (set_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  termios saved_{};
  bool set_;
};

// One key from the terminal; -1 at end of input.
int ReadTerminalKey() {
  unsigned char c = 0;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? c : -1;
}

// Writes and flushes through stdio: iostreams would cost every program that links the prompt
// their start-up (their locale is set up at once, some 400 KB of memory touched).
void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// One line of standard input without its line end; false at its end with nothing read.
bool ReadStdinLine(std::string& line) {
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t n = getline(&buffer, &capacity, stdin);
  if (n >= 0) line.assign(buffer, static_cast<size_t>(n) - (n > 0 && buffer[n - 1] == '\n' ? 1 : 0));
  std::free(buffer);
  return n >= 0;
}

}  // namespace

bool AskYesNo(const std::string& question) {
  if (isatty(STDIN_FILENO)) {
    int answer = 'N';
    {
      KeyMode keys;
      Say(question);
      for (;;) {
        int key = ReadTerminalKey();
        if (key < 0 || key == 27 || key == 3) break;
        key = std::toupper(key);
        if (key == 'Y' || key == 'N') {
          answer = key;
          break;
        }
      }
    }
    Say(std::string(1, static_cast<char>(answer)) + "\n");
    return answer == 'Y';
  }
  Say(question);
  std::string line;
  while (ReadStdinLine(line)) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    int key = std::toupper(static_cast<unsigned char>(line[first]));
    Say(std::string(1, static_cast<char>(key)) + "\n");
    return key == 'Y';
  }
  Say("N\n");
  return false;
}

bool ReadConsoleLine(const std::string& prompt, size_t maxLength, std::string& line) {
  Say(prompt);
  line.clear();
  if (!ReadStdinLine(line)) {
    Say("\n");
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxLength) line.resize(maxLength);
  if (!isatty(STDIN_FILENO)) Say(line + "\n");
  return true;
}
