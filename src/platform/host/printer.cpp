/*
 * Sends printed bytes to one host destination held in a single shared record: a file that is
 * appended to, or the standard input of a spawned program. Binding reads the setting and decides
 * the kind; a later write opens the file or starts the program, and the descriptor then serves
 * each following write until the channel is closed. Status is answered by probing the destination
 * without opening it. Status, write and destination queries bind on demand, so none of them needs
 * an earlier open call.
 */
#include "platform/host/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

struct PrinterChannel {
  bool bound = false;
  bool isPipe = false;
  std::string path;                  // file destination
  std::vector<std::string> command;  // pipe destination, split on blanks
  // At 0 or above once the destination is open, for a file and a pipe alike; -1 makes the next
  // write open it.
  int fd = -1;
  pid_t child = -1;
};

PrinterChannel Channel;

// $XDG_STATE_HOME/kestrelon (an absolute value only), else ~/.local/state/kestrelon.
std::string DefaultPrinterFile() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/kestrelon/lpt1.txt";
  const char* home = getenv("HOME");
  // With HOME unset or empty the file becomes /tmp/.local/state/kestrelon/lpt1.txt.
  std::string base = home && *home ? home : "/tmp";
  return base + "/.local/state/kestrelon/lpt1.txt";
}

// Quotes have no meaning here: " lpr -P office" gives the three words lpr, -P and office. Runs of
// blanks and blanks at either end yield no empty words.
std::vector<std::string> SplitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

void BindChannel() {
  if (Channel.bound) return;
  // Resetting the whole record is sound only because an unbound channel holds no descriptor or
  // child: closing clears both before it clears the flag.
  Channel = PrinterChannel{};
  Channel.bound = true;
  const char* setting = getenv("KSTRLPT1");
  std::string_view text = setting ? setting : "";
  if (!text.empty() && text[0] == '|') {
    Channel.isPipe = true;
    Channel.command = SplitOnBlanks(text.substr(1));
  } else {
    // A variable that is set but empty counts as unset.
    Channel.path = text.empty() ? DefaultPrinterFile() : std::string(text);
  }
}

// A program name with a slash is used as given; otherwise it is looked up on PATH as exec would.
bool ProgramRunnable(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that a trailing colon counts: "/bin:" yields "/bin" and then an
  // empty entry, which stands for the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string dir(dirs.substr(start, end - start));
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    // A folder also passes the execute check, hence the test for a regular file.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The file can be appended to, or the nearest existing folder above it lets us create it.
bool FileWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
  size_t end = path.size();
  // Climbs one folder at a time: for "/a/b/lpt1.txt" with only "/a" present it tries "/a/b", then
  // decides on "/a". A path without a slash is judged by the current folder.
  for (;;) {
    size_t cut = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
    if (cut == std::string::npos || cut == 0) return false;
    end = cut;
  }
}

bool MakeFolders(const std::string& path) {
  // Starts at 1 to skip a leading slash, and leaves the last part to be made as the file:
  // "/a/b/lpt1.txt" makes "/a" and "/a/b".
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool StartPipe() {
  if (Channel.command.empty()) return false;
  int ends[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open and never see its end. The copy made on standard input stays open.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // The printer program's own output would land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& word : Channel.command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the read end; dropping ours lets a write fail with EPIPE once
  // the program has quit.
  close(ends[0]);
  if (rc != 0) {
    close(ends[1]);
    return false;
  }
  Channel.fd = ends[1];
  Channel.child = child;
  return true;
}

bool OpenDestination() {
  if (Channel.fd >= 0) return true;
  if (Channel.isPipe) return StartPipe();
  if (!MakeFolders(Channel.path)) return false;
  Channel.fd = open(Channel.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  return Channel.fd >= 0;
}

}  // namespace

void OpenPrinterChannel() {
  ClosePrinterChannel();
  BindChannel();
}

void ClosePrinterChannel() {
  // This must come before the wait: the program sees the end of its input only when the write end
  // is closed, so waiting first could block forever.
  if (Channel.fd >= 0) close(Channel.fd);
  Channel.fd = -1;
  if (Channel.child > 0) {
    int status = 0;
    while (waitpid(Channel.child, &status, 0) < 0 && errno == EINTR) {}
  }
  Channel.child = -1;
  Channel.bound = false;
}

uint8_t PrinterStatus() {
  BindChannel();
  if (Channel.isPipe) {
    if (Channel.fd >= 0) return PrinterReady;
    // A setting of just "|" leaves no command words and reports offline too.
    if (Channel.command.empty() || !ProgramRunnable(Channel.command[0])) return PrinterOffline;
    return PrinterReady;
  }
  if (Channel.fd >= 0) return PrinterReady;
  return FileWritable(Channel.path) ? PrinterReady : PrinterIoError;
}

bool PrinterWrite(const void* data, size_t size) {
  BindChannel();
  // Done before SIGPIPE is blocked, since a spawned program inherits the signal mask. A write of
  // zero bytes still opens the destination.
  if (!OpenDestination()) return false;
  // A printer program that quits early must not end us with SIGPIPE: the write just fails.
  // The signal is held back during the write and a pending one is taken, so the process's
  // signal setup (inherited by the programs it runs) stays as it was.
  sigset_t pipeOnly, saved;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    ssize_t n = write(Channel.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Bytes already sent stay sent when a later part fails.
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  if (!ok && errno == EPIPE) {
    // A zero timeout returns at once when no signal is pending, as when SIGPIPE is ignored. Taking
    // it has to precede restoring the mask, which would deliver it.
    timespec none{0, 0};
    sigtimedwait(&pipeOnly, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return ok;
}

bool PrinterWriteLine(std::string_view text) {
  bool ok = PrinterWrite(text.data(), text.size());
  // The call stands before the && so that the line end is attempted even when the text failed.
  return PrinterWrite("\r\n", 2) && ok;
}

bool IsPrinterDevice(std::string_view dosName) {
  std::string name;
  for (char c : dosName) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Drops one colon at most, so "prn:" matches and "LPT1::" does not.
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name == "LPT1" || name == "PRN";
}

// The command is rebuilt from its words, so runs of blanks in the setting come out as one.
std::string PrinterDestination() {
  BindChannel();
  if (!Channel.isPipe) return Channel.path;
  std::string text = "|";
  for (size_t i = 0; i < Channel.command.size(); ++i) {
    if (i) text += ' ';
    text += Channel.command[i];
  }
  return text;
}
