/*
 * Fetches a member's bytes from a helper process over a socket pair and checks them on arrival.
 * CopyThroughMethodsHelper reuses this thread's helper when it serves the same archive, otherwise
 * starts another, sends the entry index as a line of text and passes each frame to the sink. The
 * helper is kept between members only while its stream stands at the end of an answer. A member
 * left half read ends it, because its remaining frames would be taken for the next member's.
 */
#include "zip/zip_methods.h"

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <string>

#include "formats/bytes.h"

extern char** environ;

namespace {

constexpr const char* HelperName = "pkunzip-methods";

// The defaults mean that no helper runs. Stop returns to them, so stopping twice does no harm.
struct MethodsHelper {
  uint64_t owner = 0;  // the archive's identity
  pid_t pid = -1;
  int socket = -1;  // both ways: requests out, frames in

  // abandon: a member was left half read, so the helper is ended rather than waited for.
  void Stop(bool abandon = false) {
    // The socket is closed before the wait: the helper ends when its input does, and with the
    // socket still open the wait could last forever.
    if (socket >= 0) close(socket);
    if (pid > 0) {
      if (abandon) kill(pid, SIGTERM);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    owner = 0;
    pid = -1;
    socket = -1;
  }
  ~MethodsHelper() { Stop(); }
};

MethodsHelper& ThreadHelper() {
  // One helper per thread needs no lock, and the destructor at thread exit closes and reaps it.
  static thread_local MethodsHelper helper;
  return helper;
}

std::string HelperPath() {
  char self[PATH_MAX];
  if (realpath("/proc/self/exe", self) == nullptr) return HelperName;
  std::string path = self;
  // Keeps the directory with its slash: /opt/bin/PKUNZIP.EXE gives /opt/bin/pkunzip-methods.
  return path.substr(0, path.rfind('/') + 1) + HelperName;
}

bool Start(MethodsHelper& helper, uint64_t identity, const std::string& hostPath, uint64_t shift, uint64_t length) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  // The copies made by dup2 lack the close-on-exec flag, so they reach the helper while both
  // original ends do not.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  // Nothing else the program holds open (files being written on other threads) goes along.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  const std::string program = HelperPath(), shiftText = std::to_string(shift), lengthText = std::to_string(length);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(hostPath.c_str()),
                  const_cast<char*>(shiftText.c_str()), const_cast<char*>(lengthText.c_str()), nullptr};
  pid_t pid = -1;
  const int status = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the helper's end closed, a helper that dies shows as end of stream in Receive
  // instead of a wait without end.
  close(ends[1]);
  if (status != 0) {
    close(ends[0]);
    return false;
  }
  helper.owner = identity;
  helper.pid = pid;
  helper.socket = ends[0];
  return true;
}

// A stream socket may deliver a frame in pieces, so this loops until size bytes are there; end of
// stream before that is a failure.
bool Receive(int socket, void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = recv(socket, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Send(int socket, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a dead helper into an error, where SIGPIPE would end the whole
    // program.
    ssize_t n = send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CopyThroughMethodsHelper(uint64_t identity, const std::string& hostPath, uint64_t shift, uint64_t length,
                              uint32_t entry, uint64_t declared, uint32_t crc,
                              const std::function<bool(const uint8_t*, size_t)>& sink, std::string& problem) {
  MethodsHelper& helper = ThreadHelper();
  if (helper.owner != identity || helper.socket < 0) {
    helper.Stop();
    if (!Start(helper, identity, hostPath, shift, length)) {
      problem = "unsupported compression method";
      return false;
    }
  }
  // A helper that is gone (or never ran) answers nothing: the member cannot be read.
  auto lost = [&] {
    helper.Stop(true);
    problem = "unsupported compression method";
    return false;
  };
  if (!Send(helper.socket, std::to_string(entry) + "\n")) return lost();
  static thread_local uint8_t buffer[MethodsFrameSize];
  uint64_t written = 0;
  uLong sum = crc32(0, nullptr, 0);
  for (;;) {
    uint8_t head[4];
    if (!Receive(helper.socket, head, sizeof head)) return lost();
    const uint32_t size = Le32(head);
    if (size == 0) break;
    if (size > sizeof buffer || !Receive(helper.socket, buffer, size)) return lost();
    // written never exceeds declared, so the subtraction cannot wrap. With 100 declared and 90
    // written, a frame of 11 is refused before the sink sees any of it.
    if (size > declared - written) {
      helper.Stop(true);
      problem = "damaged: larger than its declared size";
      return false;
    }
    written += size;
    sum = crc32_z(sum, buffer, size);
    if (!sink(buffer, size)) {
      helper.Stop(true);
      problem = "write failed";
      return false;
    }
  }
  uint8_t tail[3];
  if (!Receive(helper.socket, tail, sizeof tail)) return lost();
  // The length is little-endian: bytes 9 and 0 announce the nine characters of "CRC error".
  std::string said((size_t(tail[1]) | size_t(tail[2]) << 8), '\0');
  if (!said.empty() && !Receive(helper.socket, said.data(), said.size())) return lost();
  // The answer has been read to its end here, so the helper stays usable after this failure and
  // the two below.
  if (tail[0] != 0) {
    problem = said;
    return false;
  }
  // What came is checked as our own reader checks it, whatever the helper said.
  if (written != declared) {
    problem = "damaged: shorter than its declared size";
    return false;
  }
  if (static_cast<uint32_t>(sum) != crc) {
    problem = "CRC error";
    return false;
  }
  return true;
}

void StopMethodsHelper(uint64_t identity) {
  MethodsHelper& helper = ThreadHelper();
  if (helper.owner == identity) helper.Stop();
}
