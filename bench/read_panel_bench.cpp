// Reading a folder of 800 files into a window's list through the DOS view, and sorting it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/settings.h"
#include "core/file_list.h"
#include "core/sort.h"
#include "platform/dos_errors.h"
#include "platform/heap.h"
#include "platform/host/dos.h"

namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 800;

// The constructor writes the files first, then maps them as a DOS drive and sets up the lists the
// benchmarks read into; the destructor deletes the tree.
struct Folder {
  fs::path Root;
  Folder() {
    Root = fs::temp_directory_path() / ("kstr_bench_" + std::to_string(::getpid()));
    fs::create_directories(Root / "FILES");
    // A fixed seed gives the same names, extensions and sizes on each run, so figures can be
    // compared.
    std::mt19937 random(1);
    const char* exts[] = {"TXT", "PAS", "ZIP", "ARC", "EXE", "DOC", "BAT", ""};
    for (int i = 0; i < FileCount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%06u", unsigned(random() % 1000000));
      // F, six digits and the last digit of i fill the eight characters of a DOS name: 4211 at i =
      // 37 gives F0042117.
      std::string file = std::string(name) + std::to_string(i % 10);
      const char* ext = exts[random() % 8];
      if (*ext) file += std::string(".") + ext;
      std::ofstream(Root / "FILES" / file) << std::string(random() % 2000, 'x');
    }
    DosInitHostWith("C=" + Root.string(), "C:\\FILES", 'C');
    Settings.FileLimitInUse = 1000;
    HeapInit();
    PlaceListsOnHeap();
  }
  ~Folder() { fs::remove_all(Root); }
};

Folder& TheFolder() {
  // Built on the first call, shared by later benchmarks and removed at normal exit.
  static Folder folder;
  return folder;
}

void ReadAndSort(benchmark::State& state, int sortKind) {
  // Called for its side effect: the setup must be done before LeftPanel.Files is used.
  TheFolder();
  Settings.SortType = std::uint8_t(sortKind);
  Settings.SortAscending = 1;
  std::uint16_t count = 0;
  for (auto _ : state) {
    PString<79> spec("C:\\FILES\\*.*");
    std::uint16_t error = 0;
    count = ReadPanel(spec, LeftPanel.Files, error, true);
    benchmark::DoNotOptimize(LeftPanel.Files);
  }
  // A short read is reported as an error, since its time would look too good.
  if (count < FileCount) state.SkipWithError("not every file was read");
  state.counters["files"] = count;
}

void SortOnly(benchmark::State& state, int sortKind) {
  TheFolder();
  Settings.SortType = SortUnsorted;
  PString<79> spec("C:\\FILES\\*.*");
  std::uint16_t error = 0;
  std::uint16_t count = ReadPanel(spec, LeftPanel.Files, error, false);
  // SortFileList works in place, so the order as read is kept here.
  std::vector<FileEntry> unsorted(LeftPanel.Files, LeftPanel.Files + count);
  Settings.SortType = std::uint8_t(sortKind);
  for (auto _ : state) {
    // Without this, later passes would sort an already sorted list. The copy is inside the timed
    // loop and counts in the figure.
    std::copy(unsorted.begin(), unsorted.end(), LeftPanel.Files);
    SortFileList(LeftPanel.Files, count);
    benchmark::DoNotOptimize(LeftPanel.Files);
  }
}

// The second argument only names the case, as ReadAndSort/Unsorted; the third arrives as sortKind.
BENCHMARK_CAPTURE(ReadAndSort, Unsorted, int(SortUnsorted))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndSort, Nested, int(SortNested))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndSort, ByName, int(SortByName))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndSort, Size, int(SortBySize))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndSort, Date, int(SortByDate))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortOnly, Nested, int(SortNested))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SortOnly, ByName, int(SortByName))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SortOnly, Extension, int(SortByExtension))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SortOnly, Size, int(SortBySize))->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
