// PKZIP.EXE and PKUNZIP.EXE side by side with Info-ZIP zip and unzip, on one mixed corpus of
// 200 files (about 55 MB: text, structured binary and incompressible data) made in a
// temporary folder. Each program runs as a process, ours and Info-ZIP's in turns round by
// round; the time is the child's wall time. At the end a table gives, per level, the median
// times, their ratio and the size ratio, each beside its goal.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/timed_run.h"

namespace fs = std::filesystem;

namespace {

// Both names for a file lead here: the Linux tools get Root-based paths, while the DOS programs
// see the same folder as C:, so C:\OUT\PK2.ZIP is Root + "/OUT/PK2.ZIP".
std::string Root;                      // temporary folder: drive C:
std::vector<std::string> CorpusNames;  // in C:\CORPUS
uint64_t CorpusBytes = 0;
// One entry is added per successful run, so a label collects its repetitions and PrintSummary can
// take their median itself.
std::map<std::string, std::vector<double>> Times;  // seconds per run, by benchmark label
std::map<std::string, uint64_t> Sizes;             // archive bytes, by label

std::string Word(std::mt19937& rng) {
  static const char letters[] = "etaoinshrdlucmfwypvbgkqjxz";
  size_t length = 2 + rng() % 8;
  std::string w;
  // The smaller of two draws favours the front of the letter table: index 0 comes up in about 51
  // of 676 cases, index 25 in about 1 of 676. The uneven letter frequencies give the compressors
  // something to gain from.
  for (size_t i = 0; i < length; ++i) w += letters[std::min<size_t>(rng() % 26, rng() % 26)];
  return w;
}

void MakeCorpus() {
  char pattern[] = "/tmp/kstr-zipbench-XXXXXX";
  Root = mkdtemp(pattern);
  fs::create_directories(Root + "/CORPUS");
  fs::create_directories(Root + "/OUT");
  std::mt19937 rng(1989);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 3000; ++i) vocabulary.push_back(Word(rng));
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::string data;
    size_t size = 180000 + rng() % 200000;
    if (i % 2 == 0) {  // text: lines of words with a skewed vocabulary
      std::snprintf(name, sizeof name, "DOC%03d.TXT", i);
      while (data.size() < size) {
        size_t line = 4 + rng() % 12;
        for (size_t w = 0; w < line; ++w) {
          data += vocabulary[std::min<size_t>(rng() % vocabulary.size(), rng() % vocabulary.size())];
          data += ' ';
        }
        data += "\r\n";
      }
    } else if (i % 4 == 1) {  // structured binary: records with counters and small fields
      std::snprintf(name, sizeof name, "TAB%03d.DAT", i);
      while (data.size() < size) {
        uint32_t record[6] = {static_cast<uint32_t>(data.size() / 24),
                              static_cast<uint32_t>(rng() % 1000),
                              0,
                              static_cast<uint32_t>(rng() % 3),
                              0x20202020,
                              static_cast<uint32_t>(rng() % 65536)};
        data.append(reinterpret_cast<const char*>(record), sizeof record);
      }
    } else {  // already compressed: random bytes
      std::snprintf(name, sizeof name, "PIC%03d.BIN", i);
      data.resize(size);
      for (char& c : data) c = static_cast<char>(rng());
    }
    data.resize(size);
    std::ofstream(Root + "/CORPUS/" + name, std::ios::binary) << data;
    CorpusNames.push_back(name);
    CorpusBytes += size;
  }
}

// Wall seconds of a program run in a folder, or -1 on failure.
double TimeRun(const std::vector<std::string>& argv, const std::string& cwd) {
  return bench_corpus::TimeRun(argv, cwd, Root).seconds;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The iteration time is PKZIP's or PKUNZIP's; the peer's run is recorded beside it.
void Record(benchmark::State& state, const std::string& label, double seconds, const std::string& archive, bool ours) {
  if (seconds < 0) {
    state.SkipWithError((label + ": the program failed").c_str());
    return;
  }
  if (ours) state.SetIterationTime(seconds);
  Times[label].push_back(seconds);
  if (!archive.empty()) Sizes[label] = FileSize(archive);
}

const int Factors[] = {1, 2, 4};
// Parallel to Factors by index: factor 1 goes with zip -1, 2 with -6 and 4 with -9. BM_InfoZip
// repeats this mapping, so a change must be made in both places.
const int InfoZipLevels[] = {1, 6, 9};  // the deflate levels the factors pick

// PKZIP and zip at one factor, in turns round by round (the one to go first changing every
// round), so that both meet the same load on a shared machine.
void BM_Zip(benchmark::State& state) {
  int factor = static_cast<int>(state.range(0));
  int level = InfoZipLevels[factor == 1 ? 0 : factor == 2 ? 1 : 2];
  const std::string f = std::to_string(factor);
  const std::string pkArchive = Root + "/OUT/PK" + f + ".ZIP";
  const std::string infoArchive = Root + "/OUT/info" + std::to_string(level) + ".zip";
  size_t round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if ((k + round) % 2 == 0) {
        fs::remove(pkArchive);
        Record(state, "zip level " + f,
               TimeRun({std::string(KSTR_DOS_DIR) + "/PKZIP.EXE", "-a", "-EA" + f, "-EB" + f,
                        "C:\\OUT\\PK" + f + ".ZIP", "*.*"},
                       Root + "/CORPUS"),
               pkArchive, true);
      } else {
        fs::remove(infoArchive);
        std::vector<std::string> argv{"/usr/bin/zip", "-q", "-X", "-" + std::to_string(level), infoArchive};
        argv.insert(argv.end(), CorpusNames.begin(), CorpusNames.end());
        Record(state, "info level " + f, TimeRun(argv, Root + "/CORPUS"), infoArchive, false);
      }
    }
    ++round;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes));
}

// Both extract the archive PKZIP wrote at factor 2 into an emptied folder, in turns.
void BM_Unzip(benchmark::State& state) {
  size_t round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool pk = (k + round) % 2 == 0;
      const std::string out = Root + (pk ? "/X1" : "/X2");
      fs::remove_all(out);
      fs::create_directory(out);
      if (pk) {
        Record(state, "unzip pk",
               TimeRun({std::string(KSTR_DOS_DIR) + "/PKUNZIP.EXE", "-o", "C:\\OUT\\PK2.ZIP", "C:\\X1"}, Root), "",
               true);
      } else {
        Record(state, "unzip info", TimeRun({"/usr/bin/unzip", "-q", "-o", Root + "/OUT/PK2.ZIP", "-d", out}, Root), "",
               false);
      }
    }
    ++round;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes));
}

// Counts the processors this process may run on, which under taskset or in a container can be
// fewer than the machine has; 1 if the mask cannot be read.
unsigned UsableProcessors() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

using bench_corpus::Median;

void PrintSummary() {
  std::printf("\nCorpus: %zu files, %.1f MB in %s/CORPUS; %u processors usable\n", CorpusNames.size(),
              static_cast<double>(CorpusBytes) / 1e6, Root.c_str(), UsableProcessors());
  std::printf("%-30s %10s %10s %10s %12s %12s %10s\n", "compare", "PK median", "Info med.", "time ratio", "PK bytes",
              "Info bytes", "size ratio");
  for (int i = 0; i < 3; ++i) {
    std::string f = std::to_string(Factors[i]);
    std::string pk = "zip level " + f, info = "info level " + f;
    double a = Median(Times[pk]), b = Median(Times[info]);
    const double time = b > 0 ? a / b : 0;
    const double size = Sizes[info] ? static_cast<double>(Sizes[pk]) / static_cast<double>(Sizes[info]) : 0;
    // On one processor the default factor has a time goal too.
    const bool timed = Factors[i] == 2 && UsableProcessors() == 1;
    std::printf("%-30s %9.3fs %9.3fs %10.3f %12llu %12llu %10.5f  size<=1.00 %s%s\n",
                ("PKZIP -EA" + f + " -EB" + f + " / zip -" + std::to_string(InfoZipLevels[i])).c_str(), a, b, time,
                static_cast<unsigned long long>(Sizes[pk]), static_cast<unsigned long long>(Sizes[info]), size,
                size <= 1.0 ? "met" : "NOT met",
                timed ? (time <= 0.4 ? " time<=0.40 met" : " time<=0.40 NOT met") : "");
  }
  double a = Median(Times["unzip pk"]), b = Median(Times["unzip info"]);
  const double time = b > 0 ? a / b : 0;
  std::printf("%-30s %9.3fs %9.3fs %10.3f%s\n", "PKUNZIP -o / unzip -o", a, b, time,
              UsableProcessors() == 1 ? (time <= 0.5 ? "  time<=0.50 met" : "  time<=0.50 NOT met") : "");
  if (UsableProcessors() != 1) std::printf("(the time goals are for one processor: run it under taskset -c N)\n");
}

}  // namespace

BENCHMARK(BM_Zip)->Arg(1)->Arg(2)->Arg(4)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unzip)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The benchmarks read Root, CorpusNames and CorpusBytes, so the corpus must exist before they
  // run; the folder goes last, as it holds the archives the extractions read.
  MakeCorpus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  fs::remove_all(Root);
  return 0;
}
