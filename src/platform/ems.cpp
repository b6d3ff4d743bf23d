// The emulated expanded-memory manager. A mapped page's bytes live in the frame; mapping
// another page over it first writes them back to the page's own store, so data survive any
// sequence of mappings, as on a real board. (One logical page mapped at two physical pages
// at once does not alias here; the program never does that.)
#include "platform/ems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

std::uint16_t EmsHandle = EmsError;
std::uint8_t* EmsFrame = nullptr;

namespace {

struct Mapping {
  std::uint16_t Handle = 0;  // 0: nothing mapped (handle 0 belongs to the system)
  std::uint16_t Logical = 0;
};

struct Manager {
  bool Configured = false;
  bool Present = false;
  std::uint8_t Version = 0x40;
  std::uint16_t TotalPages = 0;
  std::uint16_t UsedPages = 0;
  std::map<std::uint16_t, std::vector<std::unique_ptr<std::uint8_t[]>>> Handles;
  std::unique_ptr<std::uint8_t[]> Frame;
  Mapping Mapped[EmsPhysicalPages];
};

constexpr std::uint16_t MaxHandle = 254;
constexpr std::uint16_t MaxPages = 2048;  // 32 MB, the LIM 4.0 limit

Manager& Instance() {
  static Manager manager;
  return manager;
}

// The manager, set up from KSTREMS on first use.
Manager& TheManager() {
  Manager& manager = Instance();
  if (!manager.Configured) {
    const char* setting = std::getenv("KSTREMS");
    bool present = true;
    std::uint16_t pages = EmsDefaultPages;
    if (setting && *setting) {
      std::string value(setting);
      char* end = nullptr;
      unsigned long n = std::strtoul(value.c_str(), &end, 10);
      if (value == "off" || value == "OFF")
        present = false;
      else if (end && *end == '\0' && n <= MaxPages)
        pages = std::uint16_t(n);
    }
    EmsConfigure(present, pages);
  }
  return manager;
}

std::uint8_t* PhysicalPage(Manager& m, int physical) { return m.Frame.get() + physical * EmsPageSize; }

void WriteBack(Manager& m, int physical) {
  Mapping& slot = m.Mapped[physical];
  if (!slot.Handle) return;
  auto it = m.Handles.find(slot.Handle);
  if (it != m.Handles.end()) std::memcpy(it->second[slot.Logical].get(), PhysicalPage(m, physical), EmsPageSize);
  slot = Mapping{};
}

}  // namespace

void EmsConfigure(bool present, std::uint16_t totalPages, std::uint8_t version) {
  Manager& m = Instance();
  m.Configured = true;
  m.Present = present;
  m.Version = version;
  m.TotalPages = std::min(totalPages, MaxPages);
  m.UsedPages = 0;
  m.Handles.clear();
  for (Mapping& slot : m.Mapped) slot = Mapping{};
  if (!m.Frame) m.Frame = std::make_unique<std::uint8_t[]>(EmsPhysicalPages * EmsPageSize);
  EmsHandle = EmsError;
  EmsFrame = nullptr;
}

// The program finds the manager by opening its device name; nothing else is asked of it.
bool EmsPresent() { return TheManager().Present; }

std::uint16_t EmsFreePages() {
  Manager& m = TheManager();
  return m.Present ? std::uint16_t(m.TotalPages - m.UsedPages) : EmsError;
}

std::uint8_t* EmsFrameAddress() {
  Manager& m = TheManager();
  return m.Present ? m.Frame.get() : nullptr;
}

std::uint16_t EmsAllocate(std::uint16_t pages) {
  Manager& m = TheManager();
  // LIM 4.0 function 43h refuses zero pages (89h) and more than are free (88h).
  if (!m.Present || pages == 0 || pages > m.TotalPages - m.UsedPages) return EmsError;
  std::uint16_t handle = 1;
  while (handle <= MaxHandle && m.Handles.count(handle)) ++handle;
  if (handle > MaxHandle) return EmsError;  // 85h: no handle left
  auto& store = m.Handles[handle];
  for (std::uint16_t i = 0; i < pages; ++i) store.push_back(std::make_unique<std::uint8_t[]>(EmsPageSize));
  m.UsedPages = std::uint16_t(m.UsedPages + pages);
  return handle;
}

bool EmsMapPage(std::uint16_t handle, std::uint16_t logicalPage, int physicalPage) {
  Manager& m = TheManager();
  if (!m.Present || physicalPage < 0 || physicalPage >= EmsPhysicalPages) return false;
  auto it = m.Handles.find(handle);
  if (it == m.Handles.end() || logicalPage >= it->second.size()) return false;
  Mapping& slot = m.Mapped[physicalPage];
  if (slot.Handle == handle && slot.Logical == logicalPage) return true;
  WriteBack(m, physicalPage);
  std::memcpy(PhysicalPage(m, physicalPage), it->second[logicalPage].get(), EmsPageSize);
  slot = Mapping{handle, logicalPage};
  return true;
}

bool EmsRelease(std::uint16_t handle) {
  Manager& m = TheManager();
  if (!m.Present) return false;
  auto it = m.Handles.find(handle);
  if (it == m.Handles.end()) return false;
  for (Mapping& slot : m.Mapped)
    if (slot.Handle == handle) slot = Mapping{};  // the frame's bytes are undefined now
  m.UsedPages = std::uint16_t(m.UsedPages - it->second.size());
  m.Handles.erase(it);
  return true;
}

std::uint8_t EmsDriverVersion() {
  Manager& m = TheManager();
  return m.Present ? m.Version : 0;
}

namespace {
const std::uint8_t EmsUnused = 0;
const std::uint8_t* EmsSwitch = &EmsUnused;
}  // namespace

void BindEmsSwitch(const std::uint8_t* inUse) { EmsSwitch = inUse ? inUse : &EmsUnused; }

void MapEmsPages() {
  if (!*EmsSwitch) return;
  for (int page = 0; page < EmsPhysicalPages; ++page) EmsMapPage(EmsHandle, std::uint16_t(page), page);
}
