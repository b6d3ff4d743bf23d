// The headless start-up the program's fixtures share: drives, heap, expanded memory as asked,
// the headless screen and the program's own start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings.h"
#include "app/startup.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "scratch_folder.h"

namespace kstr_test {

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
  int Cols = 80, Rows = 25;  // the pretended terminal's size
};

// The program keeps files of its own in the user's cache folder (the drives' directory
// catalogues): under test they go to a scratch folder of this process, removed at its exit,
// never into the cache of whoever runs the tests.
inline const fs::path& UseScratchCache() {
  static const fs::path cache = MakeScratchFolder("kstr-cache");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  return cache;
}

inline std::uint16_t StartHeadless(const HeadlessStart& start) {
  UseScratchCache();
  EXPECT_TRUE(DosInitHostWith(start.Drives, start.Dirs, 'C')) << start.Drives;
  HeapInit();
  EmsConfigure(start.Ems, start.EmsPages);
  StartHeadlessScreen(start.Colour, start.Cols, start.Rows);
  if (start.KeysHook) SetExhaustedKeysHook(start.KeysHook);
  return StartProgram(start.Params);
}

}  // namespace kstr_test
