// The DOS view of a host folder of long, similar names (the worst case for short aliases):
// looking one name up by its alias, with the folder's listing kept and read anew, and a
// whole-folder find first/next.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/dos.h"
#include "platform/host/dos_names.h"

namespace fs = std::filesystem;

namespace {

// A folder of `count` files "report number N.txt", unchanged for long (old modification time).
std::string MakeFolder(int count) {
  fs::path root = fs::temp_directory_path() / ("kstr_dosview_bench_" + std::to_string(getpid()) + "_" +
                                               std::to_string(count));
  fs::create_directories(root / "BIG");
  for (int i = 0; i < count; ++i) std::ofstream(root / "BIG" / ("report number " + std::to_string(i) + ".txt")) << "x";
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (root / "BIG").c_str(), past, 0);
  DosInitHostWith("C=" + root.string(), "", 'C');
  return root.string();
}

void BM_AliasLookup(benchmark::State& state) {
  std::string root = MakeFolder(int(state.range(0)));
  bool fresh = state.range(1) != 0;
  std::string host;
  for (auto _ : state) {
    if (fresh) ForgetDosNames();
    benchmark::DoNotOptimize(DosToHostPath("C:\\BIG\\REPORT~9.TXT", host, true));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_AliasLookup)->ArgsProduct({{1000, 5000}, {0, 1}})->ArgNames({"files", "fresh"})->Unit(benchmark::kMicrosecond);

void BM_FindAll(benchmark::State& state) {
  std::string root = MakeFolder(int(state.range(0)));
  for (auto _ : state) {
    DosSearchRec rec;
    int found = 0;
    for (uint16_t e = DosFindFirst("C:\\BIG\\*.*", 0x16, rec); e == DosOk; e = DosFindNext(rec)) ++found;
    benchmark::DoNotOptimize(found);
  }
  fs::remove_all(root);
}
BENCHMARK(BM_FindAll)->Arg(1000)->Arg(5000)->ArgName("files")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
