#include "platform/host/held_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Fixed buffers: the signal handler may read them at any moment, so a slot counts only once
// its path is whole.
struct HeldSlot {
  char Path[PATH_MAX];
  volatile sig_atomic_t InUse;
};
HeldSlot Slots[4];
bool AtExitInstalled = false;
int Channel = -1;

// The channel holds the names held now, one a line; rewritten whole at each change.
void WriteChannel() {
  if (Channel < 0) return;
  std::string list;
  for (const HeldSlot& slot : Slots)
    if (slot.InUse) list += std::string(slot.Path) + "\n";
  if (ftruncate(Channel, 0) != 0) return;
  (void)!pwrite(Channel, list.data(), list.size(), 0);
}

}  // namespace

void AdoptHeldFilesChannel() {
  const char* text = std::getenv(HeldFilesVariable);
  if (!text) return;
  char* end = nullptr;
  long fd = std::strtol(text, &end, 10);
  unsetenv(HeldFilesVariable);
  if (end == text || *end != '\0' || fd < 3 || fd > INT_MAX || fcntl(static_cast<int>(fd), F_GETFD) < 0) return;
  // Only the launcher's in-memory list: the channel is emptied and rewritten, and a descriptor
  // of a user's file handed down by mistake must not be.
  char link[64];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(proc.c_str(), link, sizeof link - 1);
  const std::string expected = std::string("/memfd:") + HeldFilesChannelName;
  if (length < 0 || std::string_view(link, static_cast<std::size_t>(length)).rfind(expected, 0) != 0) return;
  Channel = static_cast<int>(fd);
  fcntl(Channel, F_SETFD, FD_CLOEXEC);
}

bool HoldTemporaryFile(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.size() >= PATH_MAX || hostPath.find('\n') != std::string::npos) return false;
  if (!AtExitInstalled) {
    std::atexit(RemoveHeldFiles);
    AtExitInstalled = true;
  }
  for (HeldSlot& slot : Slots) {
    if (slot.InUse) continue;
    std::memcpy(slot.Path, hostPath.c_str(), hostPath.size() + 1);
    slot.InUse = 1;
    WriteChannel();
    return true;
  }
  return false;
}

void ReleaseTemporaryFile(const std::string& hostPath) {
  for (HeldSlot& slot : Slots)
    if (slot.InUse && hostPath == slot.Path) slot.InUse = 0;
  WriteChannel();
}

void RemoveHeldFiles() {
  for (HeldSlot& slot : Slots) {
    if (!slot.InUse) continue;
    unlink(slot.Path);
    slot.InUse = 0;
  }
  if (Channel >= 0) (void)!ftruncate(Channel, 0);
}

std::string HeldFilesListed(int fd) {
  std::string list;
  char buf[4096];
  off_t at = 0;
  for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n) list.append(buf, static_cast<size_t>(n));
  return list;
}
