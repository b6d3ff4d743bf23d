#include "platform/host/held_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Fixed buffers: the signal handler may read them at any moment, so a slot counts only once
// its path is whole.
struct HeldSlot {
  char Path[PATH_MAX];
  volatile sig_atomic_t InUse;
};
HeldSlot Slots[4];
bool AtExitInstalled = false;

}  // namespace

bool HoldTemporaryFile(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.size() >= PATH_MAX) return false;
  if (!AtExitInstalled) {
    std::atexit(RemoveHeldFiles);
    AtExitInstalled = true;
  }
  for (HeldSlot& slot : Slots) {
    if (slot.InUse) continue;
    std::memcpy(slot.Path, hostPath.c_str(), hostPath.size() + 1);
    slot.InUse = 1;
    return true;
  }
  return false;
}

void ReleaseTemporaryFile(const std::string& hostPath) {
  for (HeldSlot& slot : Slots)
    if (slot.InUse && hostPath == slot.Path) slot.InUse = 0;
}

void RemoveHeldFiles() {
  for (HeldSlot& slot : Slots) {
    if (!slot.InUse) continue;
    unlink(slot.Path);
    slot.InUse = 0;
  }
}
