// What the program's fixtures share: a scratch folder that goes when the test ends (also when
// the process ends inside a test, as a death test's child does), and the headless start-up:
// drives, heap, no expanded memory, the headless screen and the program's own start.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"

namespace kstr_test {

namespace fs = std::filesystem;

// The folders made by this process that still exist; a forked child keeps its parent's.
inline std::vector<std::pair<pid_t, fs::path>>& LiveScratchFolders() {
  static std::vector<std::pair<pid_t, fs::path>> folders;
  return folders;
}

inline void RemoveLiveScratchFolders() {
  for (const auto& [owner, path] : LiveScratchFolders()) {
    std::error_code ignored;
    if (owner == ::getpid()) fs::remove_all(path, ignored);
  }
}

// A new empty folder prefix-XXXXXX in the build tree's scratch folder (the system's temporary
// folder outside the build), removed at exit unless its owner removed it first.
inline fs::path MakeScratchFolder(const std::string& prefix) {
#ifdef KSTR_TEST_SCRATCH
  const fs::path base = KSTR_TEST_SCRATCH;
#else
  const fs::path base = fs::temp_directory_path();
#endif
  std::error_code ignored;
  fs::create_directories(base, ignored);
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a scratch folder in " << base;
    return {};
  }
  auto& live = LiveScratchFolders();  // made before the exit handler, so it outlives it
  static const bool registered = std::atexit(RemoveLiveScratchFolders) == 0;
  (void)registered;
  live.emplace_back(::getpid(), pattern);
  return pattern;
}

// Removes a scratch folder now; the DOS view follows its current directory on the host, so the
// process leaves the folder first.
inline void RemoveScratchFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  if (fs::current_path(ignored).string().rfind(folder.string(), 0) == 0) fs::current_path("/", ignored);
  fs::remove_all(folder, ignored);
  auto& live = LiveScratchFolders();
  std::erase_if(live, [&](const auto& entry) { return entry.second == folder; });
}

// The settings the program's fixtures start from: the defaults with an archive system and the
// windows on C:\LEFT and C:\RIGHT.
inline SettingsBlock HeadlessSettings(std::uint8_t archiveSystem = 1) {
  SettingsBlock settings = DefaultSettings();
  settings.ArchiveSystem = archiveSystem;
  settings.LeftStartPath = "C:\\LEFT";
  settings.RightStartPath = "C:\\RIGHT";
  return settings;
}

// The start-up sequence once Settings is set: the drives (KSTRDRIVES form, the current
// directories as given, current drive C:), the heap, expanded memory as given, the headless
// screen, the key hook and the program's start. Returns the file count StartProgram hands the
// main loop; a refused drive map fails the test.
struct HeadlessStart {
  std::string Drives;
  std::string Dirs = "C:\\";
  ExhaustedKeysHook KeysHook = nullptr;  // installed before the program starts, when given
  bool Colour = true;
  bool Ems = false;
  std::uint16_t EmsPages = 0;
  std::vector<std::string> Params = {};
};

inline std::uint16_t StartHeadless(const HeadlessStart& start) {
  EXPECT_TRUE(DosInitHostWith(start.Drives, start.Dirs, 'C')) << start.Drives;
  HeapInit();
  EmsConfigure(start.Ems, start.EmsPages);
  StartHeadlessScreen(start.Colour);
  if (start.KeysHook) SetExhaustedKeysHook(start.KeysHook);
  return StartProgram(start.Params);
}

}  // namespace kstr_test
