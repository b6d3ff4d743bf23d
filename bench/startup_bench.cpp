// Start-up to the first complete screen with 800 files in each window, and one cursor move,
// on the headless screen over a temporary drive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"

namespace fs = std::filesystem;

namespace {

// Runs the program's start sequence inside the benchmark process, once per iteration or once ahead
// of the timed key presses. The host files are written once and shared through Files(), while
// StartOnce sets up drive, settings, heap and screen anew, so that each start begins from the same
// settings.
constexpr int FilesPerWindow = 800;

struct Fixture {
  fs::path Root;
  Fixture() {
    char tmpl[] = "/tmp/kstr-bench-start-XXXXXX";
    Root = mkdtemp(tmpl);
    for (const char* side : {"left", "right"}) {
      fs::create_directory(Root / side);
      for (int i = 0; i < FilesPerWindow; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%05d.%s", i, i % 3 ? "DAT" : "TXT");
        // Sizes run from 0 to 96 bytes and then start over: file 96 has 96 bytes, file 97 is empty
        // again.
        std::ofstream(Root / side / name) << std::string(static_cast<size_t>(i % 97), 'x');
      }
    }
    std::ofstream(Root / "KSTR.EXE") << "program";
  }
  ~Fixture() { fs::remove_all(Root); }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

void StartOnce() {
  DosInitHostWith("C=" + Files().Root.string(), "C:\\", 'C');
  Settings = DefaultSettings();
  Settings.ArchiveSystem = 1;
  Settings.FileLimit = FilesPerWindow;
  // The host folder is named in lower case, so this path relies on the DOS view ignoring case.
  Settings.LeftStartPath = "C:\\LEFT";
  Settings.RightStartPath = "C:\\RIGHT";
  HeapInit();
  EmsConfigure(false, 0);
  StartHeadlessScreen();
  std::uint16_t count = StartProgram({});
  MainLoopStart(0, count);
  MainLoopTurn();  // the first turn fills the left window too
}

void BM_StartupToFirstScreen(benchmark::State& state) {
  // Builds the files ahead of the loop; otherwise the first timed start would also pay for writing
  // 1,600 of them.
  Files();
  for (auto _ : state) {
    StartOnce();
    benchmark::DoNotOptimize(LeftPanel.Count);
  }
  state.counters["files"] = LeftPanel.Count + RightPanel.Count;
}
BENCHMARK(BM_StartupToFirstScreen)->Unit(benchmark::kMillisecond);

void BM_CursorDown(benchmark::State& state) {
  StartOnce();
  for (auto _ : state) {
    // Queued first, so that the turn below finds the key waiting.
    QueueKey(MakeKeyCode(ScanDown, 0));
    MainLoopTurn();
  }
}
BENCHMARK(BM_CursorDown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
