// The Y/N prompt on a real terminal (a pseudo-terminal): one key answers, without Enter, other
// keys are ignored, and the terminal's settings are restored afterwards.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Reads what the child wrote until it contains `until` or the child's side closes.
std::string ReadUntil(int fd, const std::string& until) {
  std::string text;
  char buffer[256];
  while (text.find(until) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

TEST(AskYesNoOnATerminal, OneKeyAnswersAndTheTerminalIsRestored) {
  struct Case {
    const char* keys;
    const char* answer;
  } cases[] = {{"qy", "[yes]"}, {"N", "[no]"}, {"\x03", "[no]"}};
  for (const Case& c : cases) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Prints the terminal's line mode after the answer, so the parent sees it was restored.
      execl("/bin/sh", "sh", "-c", "\"$0\" ask 'Sure? ' && stty -a | grep -o -- '-\\?icanon'", TOOLCOMMON_PROBE,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string seen = ReadUntil(master, "Sure? ");
    ASSERT_NE(seen.find("Sure? "), std::string::npos) << seen;
    ASSERT_EQ(write(master, c.keys, strlen(c.keys)), static_cast<ssize_t>(strlen(c.keys)));
    seen += ReadUntil(master, "icanon");
    EXPECT_NE(seen.find(c.answer), std::string::npos) << seen;
    EXPECT_EQ(seen.find("-icanon"), std::string::npos) << "line mode left off: " << seen;
    EXPECT_NE(seen.find("icanon"), std::string::npos) << seen;
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace
