#include "tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "scratch_folder.h"

namespace {

// Single-quoted for the shell tmux runs the pane command with; every quote escaped.
std::string ShellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string RunCapture(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // Only the standard descriptors may reach tmux: its server outlives this call and would
    // otherwise hold the pipe open.
    close(out[0]);
    close(out[1]);
    close(devnull);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

// The server's socket lives in a scratch folder of the session's own, so that nothing is left in
// the shared tmux folder once the session is gone.
std::string NewSocketFolder() { return kstr_test::MakeScratchFolder("kstr-tmux").string(); }

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& command, const std::vector<std::string>& env,
                         const std::string& dir, int columns, int rows)
    : folder_(NewSocketFolder()), socket_(folder_ + "/server") {
  std::string line = "cd " + ShellQuoted(dir) + " && env";
  for (const std::string& e : env) line += " " + ShellQuoted(e);
  for (const std::string& word : command) line += " " + ShellQuoted(word);
  line += "; echo SESSION ENDED $?; sleep 60";
  Tmux({"new-session", "-d", "-s", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows), line});
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  // The whole folder: the server leaves its lock file beside the socket.
  kstr_test::RemoveScratchFolder(folder_);
}

bool TmuxSession::Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCapture(argv);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    Tmux({"send-keys", "-t", "e2e", key});
    // One key at a time, as a typist does: an Esc prefix must not merge with the next key, so
    // the program has read this one before a pause and the next.
    WaitInputRead();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

void TmuxSession::SendText(const std::string& text) {
  Tmux({"send-keys", "-t", "e2e", "-l", text});
  WaitInputRead();
}

bool TmuxSession::WaitInputRead(std::chrono::milliseconds timeout) const {
  const std::string tty = PaneFormat("#{pane_tty}");
  int fd = tty.empty() ? -1 : open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int waiting = 0;
  while (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  close(fd);
  return waiting == 0;
}

std::string TmuxSession::Capture(bool colours) const {
  std::vector<std::string> args = {"capture-pane", "-t", "e2e", "-p"};
  if (colours) args.push_back("-e");
  return Tmux(args);
}

std::string TmuxSession::CaptureJoined() const { return Tmux({"capture-pane", "-t", "e2e", "-p", "-J"}); }

std::string TmuxSession::Row(int row) const {
  std::string all = Capture();
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = all.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  size_t end = all.find('\n', start);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
  return WaitForAny({text}, timeout) == 0;
}

bool TmuxSession::WaitForRow(int row, const std::string& text, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (Row(row).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

int TmuxSession::WaitForAny(const std::vector<std::string>& texts, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string screen = Capture();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (screen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
  std::string out = Tmux({"display-message", "-p", "-t", "e2e", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
