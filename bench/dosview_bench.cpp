// The DOS view of host folders:
// - a folder of long, similar names (the worst case for short aliases): looking one name up by
//   its alias, with the folder's listing kept and read anew, and a whole-folder find first/next;
// - the first page (800 entries) of a folder of 100,000 files, read from nothing, as start-up
//   reads a window (peak memory: run this one alone under /usr/bin/time -f %M);
// - ARC.COM x against Debian's arc x, as processes, on 293 and 2,346 small files (C headers,
//   text, shared libraries and compressed files from this machine), where every file written
//   goes through the DOS names of the target folder. Prints the time ratios to arc and the
//   growth from 293 to 2,346 members. Compare on one processor:
//     taskset -c 0 dosview_bench --benchmark_filter=Extract
//   (ARC.COM and arc run in turns, nine rounds; the medians and ratios are printed at the end)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/run_quietly.h"
#include "platform/host/dos.h"
#include "platform/host/dos_names.h"

namespace fs = std::filesystem;

namespace {

// A folder of `count` files "report number N.txt", unchanged for long (old modification time).
std::string MakeFolder(int count) {
  fs::path root =
      fs::temp_directory_path() / ("kstr_dosview_bench_" + std::to_string(getpid()) + "_" + std::to_string(count));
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
BENCHMARK(BM_AliasLookup)
    ->ArgsProduct({{1000, 5000}, {0, 1}})
    ->ArgNames({"files", "fresh"})
    ->Unit(benchmark::kMicrosecond);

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

// 100,000 files: half plain 8.3 names, half long names that need aliases, in one folder.
void BM_FirstPageOfHugeFolder(benchmark::State& state) {
  fs::path root = fs::temp_directory_path() / ("kstr_dosview_huge_" + std::to_string(getpid()));
  fs::create_directories(root / "HUGE");
  for (int i = 0; i < 100000; ++i) {
    char name[40];
    if (i % 2)
      std::snprintf(name, sizeof name, "F%06d.DAT", i);
    else
      std::snprintf(name, sizeof name, "long file name %06d.text", i);
    close(open((root / "HUGE" / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  }
  DosInitHostWith("C=" + root.string(), "", 'C');
  int listed = 0;
  for (auto _ : state) {
    ForgetDosNames();
    DosSearchRec rec;
    listed = 0;
    for (uint16_t e = DosFindFirst("C:\\HUGE\\*.*", 0x16, rec); e == DosOk && listed < 800; e = DosFindNext(rec))
      ++listed;
  }
  state.counters["listed"] = listed;
  fs::remove_all(root);
}
BENCHMARK(BM_FirstPageOfHugeFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The extraction corpus: files of this machine under 8.3 names, in the mix.
struct Corpus {
  fs::path Root;  // WORK holds the files; ALL<count>.ARC the archives
  std::map<int, uint64_t> Bytes;
};

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::vector<std::string>& endings, uint64_t minSize,
                                 uint64_t maxSize) {
  std::vector<fs::path> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file(error) || it->is_symlink(error)) continue;
    std::string name = it->path().filename().string();
    uint64_t size = it->file_size(error);
    if (error || size < minSize || size > maxSize) continue;
    for (const std::string& ending : endings)
      if (name.find(ending) != std::string::npos) {
        out.push_back(it->path());
        break;
      }
  }
  std::sort(out.begin(), out.end());
  std::shuffle(out.begin(), out.end(), std::mt19937(5));
  return out;
}

std::string ArcCom() { return std::string(KSTR_DOS_DIR) + "/ARC.COM"; }

// Any status counts: Debian's arc x returns one that tells nothing, so its files are compared.
bool Run(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
         const std::vector<std::string>& env = {}) {
  return bench_corpus::RunQuietly(program, args, folder, env, true);
}

std::vector<std::string> ArcEnv(const Corpus& c, const std::string& commandLine) {
  return {"KSTRDRIVES=C=" + c.Root.string(), "KSTRDOSDIRS=C:\\WORK", "KSTRDOSDRIVE=C", "KSTRCMDLINE=" + commandLine};
}

bool gCorpusMade = false;

Corpus& TheCorpus() {
  static Corpus c = [] {
    gCorpusMade = true;
    Corpus c;
    c.Root = fs::temp_directory_path() / ("kstr_dosview_arc_" + std::to_string(getpid()));
    struct Kind {
      const char* Prefix;
      const char* Ext;
      std::vector<fs::path> Files;
      int Of2346;
    } kinds[] = {
        {"H", "H", FilesUnder("/usr/include", {".h"}, 1, 1 << 20), 1483},
        {"T", "TXT", FilesUnder("/usr/share/doc", {"README", "copyright", "NEWS", ".txt"}, 64, 1 << 20), 541},
        {"S", "SO", FilesUnder("/usr/lib", {".so"}, 16 << 10, 2 << 20), 118},
        {"Z", "GZ", FilesUnder("/usr/share", {".gz"}, 1 << 10, 1 << 20), 204},
    };
    for (int count : {293, 2346}) {
      fs::path work = c.Root / ("WORK" + std::to_string(count));
      fs::create_directories(work);
      uint64_t bytes = 0;
      // Each kind in its share; the headers take what rounding leaves.
      size_t others = 0;
      for (size_t k = 1; k < std::size(kinds); ++k) others += size_t(kinds[k].Of2346) * size_t(count) / 2346;
      for (Kind& k : kinds) {
        size_t want = &k == kinds ? size_t(count) - others : size_t(k.Of2346) * size_t(count) / 2346;
        for (size_t i = 0; i < want && i < k.Files.size(); ++i) {
          char name[24];
          std::snprintf(name, sizeof name, "%s%05zu.%s", k.Prefix, i, k.Ext);
          std::error_code error;
          fs::copy_file(k.Files[i], work / name, error);
          if (!error) bytes += fs::file_size(work / name);
        }
      }
      c.Bytes[count] = bytes;
      fs::create_directories(c.Root / "WORK");
      Run(ArcCom(), {}, work,
          {"KSTRDRIVES=C=" + c.Root.string(), "KSTRDOSDIRS=C:\\WORK" + std::to_string(count), "KSTRDOSDRIVE=C",
           "KSTRCMDLINE=a ..\\ALL" + std::to_string(count) + ".ARC *.*"});
    }
    return c;
  }();
  return c;
}

bool HaveTools(benchmark::State& state) {
  if (access(ArcCom().c_str(), X_OK) != 0) {
    state.SkipWithError("ARC.COM is not built");
    return false;
  }
  if (access("/usr/bin/arc", X_OK) != 0) {
    state.SkipWithError("Debian's arc is not installed");
    return false;
  }
  return true;
}

// Seconds of wall time for each extraction, by program and member count.
std::map<std::string, std::vector<double>> ExtractTimes;

using bench_corpus::Median;

// ARC.COM x and arc x of the same archive in turns, the order changing every round, so that
// both meet the same load on a shared machine. The iteration time is ARC.COM's.
void BM_ExtractInTurns(benchmark::State& state) {
  if (!HaveTools(state)) return;
  Corpus& c = TheCorpus();
  int count = int(state.range(0));
  std::string archive = "ALL" + std::to_string(count) + ".ARC";
  auto extract = [&](bool ours) {
    fs::path out = c.Root / (ours ? "OUTOURS" : "OUTARC");
    fs::remove_all(out);
    fs::create_directories(out);
    auto start = std::chrono::steady_clock::now();
    bool ran = ours ? Run(ArcCom(), {}, c.Root / "WORK",
                          ArcEnv(c, "x ..\\" + archive + " ..\\" + out.filename().string() + "\\"))
                    : Run("/usr/bin/arc", {"x", (c.Root / archive).string()}, out);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t made = size_t(std::distance(fs::directory_iterator(out), {}));
    if (!ran || made != size_t(std::distance(fs::directory_iterator(c.Root / ("WORK" + std::to_string(count))), {})))
      state.SkipWithError("not every member was extracted");
    ExtractTimes[(ours ? "ARC.COM/" : "arc/") + std::to_string(count)].push_back(seconds);
    return seconds;
  };
  bool oursFirst = true;
  for (auto _ : state) {
    double ours = 0;
    if (oursFirst) {
      ours = extract(true);
      extract(false);
    } else {
      extract(false);
      ours = extract(true);
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(ours);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * c.Bytes[count]));
}
BENCHMARK(BM_ExtractInTurns)
    ->Arg(293)
    ->Arg(2346)
    ->ArgName("members")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (int members : {293, 2346}) {
    double ours = Median(ExtractTimes["ARC.COM/" + std::to_string(members)]);
    double theirs = Median(ExtractTimes["arc/" + std::to_string(members)]);
    if (ours > 0 && theirs > 0)
      std::printf("extract %d: median ARC.COM %.0f ms, arc %.0f ms, ratio %.3f\n", members, ours * 1000, theirs * 1000,
                  ours / theirs);
  }
  double small = Median(ExtractTimes["ARC.COM/293"]), large = Median(ExtractTimes["ARC.COM/2346"]);
  if (small > 0 && large > 0) std::printf("ARC.COM 2346 members / 293 members: %.2f times the time\n", large / small);
  if (gCorpusMade) fs::remove_all(TheCorpus().Root);
  benchmark::Shutdown();
  return 0;
}
