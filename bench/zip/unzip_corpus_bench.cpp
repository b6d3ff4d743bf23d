// PKUNZIP.EXE side by side with Info-ZIP unzip on three corpora the benchmark builds itself:
//   small:  2,346 flat files (about 46 MB) from this machine: C headers from /usr/include, text
//           and shared libraries from /usr/lib and /usr/share, already-compressed .gz files;
//   large:  one member of 2 GiB (the small corpus over and over), zipped by Info-ZIP zip -1;
//   empty:  70,000 empty members (testing and extracting them: time and peak memory).
// Each program runs as a process pinned to 1, 2, 4 and all processors (as taskset -c would),
// PKUNZIP and unzip in turns so that both meet the same load;
// the time is the child's wall time and the peak memory its maximum resident set, from
// /usr/bin/time -f %M. Every extraction is compared with its source byte for byte.
// At the end a table gives the medians and the ratios PKUNZIP / unzip.
//   KSTR_BENCH_LARGE_MB=512 makes the large member smaller (default 2048).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/machine_corpus.h"
#include "common/stored_zip.h"
#include "common/timed_run.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::AllProcessors;
using bench_corpus::ProcessorCounts;

std::string Root;  // temporary folder: drive C:
uint64_t SmallBytes = 0, LargeBytes = 0;
size_t SmallFiles = 0;
constexpr size_t EmptyMembers = 70000;

struct Sample {
  double seconds;
  long peakKb;
};
std::map<std::string, std::vector<Sample>> Samples;  // by label
std::vector<std::string> Failures;

void MakeSmallCorpus() {
  bench_corpus::CorpusSize made = bench_corpus::MakeSmallCorpus(Root + "/SMALL");
  SmallFiles = made.files;
  SmallBytes = made.bytes;
}

// Wall seconds and the child's peak memory, or -1 seconds on failure.
Sample TimeRun(const std::vector<std::string>& argv, const std::string& cwd, unsigned cpus) {
  bench_corpus::TimedRun run = bench_corpus::TimeRun(argv, cwd, Root, cpus, Root + "/peak.txt");
  return {run.seconds, run.peakKb};
}

bool SameTree(const std::string& a, const std::string& b) {
  std::error_code ec;
  size_t count = 0;
  for (auto& e : fs::directory_iterator(a)) {
    std::string other = b + "/" + e.path().filename().string();
    if (fs::file_size(e.path(), ec) != fs::file_size(other, ec)) return false;
    std::ifstream x(e.path(), std::ios::binary), y(other, std::ios::binary);
    std::vector<char> bx(1 << 20), by(1 << 20);
    while (x && y) {
      x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
      y.read(by.data(), static_cast<std::streamsize>(by.size()));
      if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0) return false;
    }
    ++count;
  }
  size_t others = static_cast<size_t>(std::distance(fs::directory_iterator(b), fs::directory_iterator()));
  return count == others;
}

using bench_corpus::StoredMember;
using bench_corpus::StoredZip;

// 70,000 stored empty members.
void MakeEmptyArchive(const std::string& path) {
  auto member = [](size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%06zu.TXT", i);
    return StoredMember{name, {}};
  };
  std::ofstream(path, std::ios::binary) << StoredZip(EmptyMembers, member, 0x5A8C, 0x6000);
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void MakeCorpora() {
  char pattern[] = "/tmp/kstr-unzipbench-XXXXXX";
  Root = mkdtemp(pattern);
  MakeSmallCorpus();
  if (!Shell("cd " + Root + "/SMALL && zip -q -6 -X ../SMALL.ZIP *")) Failures.push_back("zip of the small corpus");
  // The large member: the small corpus again and again (mixed text, code and packed data).
  uint64_t want = static_cast<uint64_t>(std::getenv("KSTR_BENCH_LARGE_MB") ? std::atoll(std::getenv("KSTR_BENCH_LARGE_MB")) : 2048) << 20;
  fs::create_directories(Root + "/LARGE");
  {
    std::ofstream big(Root + "/LARGE/BIG.DAT", std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (LargeBytes < want) {
      for (auto& e : fs::directory_iterator(Root + "/SMALL")) {
        std::ifstream in(e.path(), std::ios::binary);
        while (in && LargeBytes < want) {
          in.read(buffer.data(), static_cast<std::streamsize>(std::min<uint64_t>(buffer.size(), want - LargeBytes)));
          big.write(buffer.data(), in.gcount());
          LargeBytes += static_cast<uint64_t>(in.gcount());
        }
        if (LargeBytes >= want) break;
      }
    }
  }
  if (!Shell("cd " + Root + "/LARGE && zip -q -1 -X ../LARGE.ZIP BIG.DAT")) Failures.push_back("zip of the large member");
  MakeEmptyArchive(Root + "/EMPTY.ZIP");
}

std::string Pkunzip() { return std::string(KSTR_DOS_DIR) + "/PKUNZIP.EXE"; }

void Record(benchmark::State& state, const std::string& label, Sample sample) {
  if (sample.seconds < 0) {
    state.SkipWithError((label + ": the program failed").c_str());
    Failures.push_back(label + ": the program failed");
    return;
  }
  if (label.find(" pk ") != std::string::npos) state.SetIterationTime(sample.seconds);
  Samples[label].push_back(sample);
}

// One run of PKUNZIP and one of unzip on the same work, in turns (the order changes every
// round), so that both meet the same load on a shared machine. The iteration time is PKUNZIP's.
void Round(benchmark::State& state, const std::string& work, unsigned cpus) {
  const std::string c = " " + std::to_string(cpus);
  const bool empty = work.rfind("EMPTY", 0) == 0;
  const bool extract = work != "EMPTY-t";
  const std::string corpus = empty ? "EMPTY" : work;
  size_t round = 0;
  for (auto _ : state) {
    Sample taken[2];
    for (int k = 0; k < 2; ++k) {
      const bool pk = (k + round) % 2 == 0;
      const std::string out = Root + "/X_" + corpus + (pk ? "_pk" : "_info");
      fs::remove_all(out);
      fs::create_directory(out);
      if (!empty) Shell("sync");
      std::vector<std::string> argv;
      if (pk) {
        argv = extract ? std::vector<std::string>{Pkunzip(), "-o", "C:\\" + corpus + ".ZIP", "C:\\X_" + corpus + "_pk"}
                       : std::vector<std::string>{Pkunzip(), "-t", "C:\\" + corpus + ".ZIP"};
      } else {
        argv = extract ? std::vector<std::string>{"/usr/bin/unzip", "-q", "-o", Root + "/" + corpus + ".ZIP", "-d", out}
                       : std::vector<std::string>{"/usr/bin/unzip", "-tq", Root + "/" + corpus + ".ZIP"};
      }
      taken[pk ? 0 : 1] = TimeRun(argv, Root, cpus);
    }
    ++round;
    Record(state, work + " pk" + c, taken[0]);
    Record(state, work + " info" + c, taken[1]);
  }
  for (const char* who : {"_pk", "_info"}) {
    const std::string out = Root + "/X_" + corpus + who;
    if (!empty && !SameTree(Root + "/" + corpus, out)) Failures.push_back(work + who + c + ": the extracted files differ from their sources");
    if (empty && extract && static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())) != EmptyMembers) {
      Failures.push_back(work + who + c + ": not every member was extracted");
    }
    fs::remove_all(out);
  }
}

Sample Median(std::vector<Sample> v) {
  if (v.empty()) return {0, 0};
  std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const Sample& s : v) peak = std::max(peak, s.peakKb);
  return {v[v.size() / 2].seconds, peak};
}

void PrintSummary() {
  std::printf("\nCorpora in %s: SMALL %zu files, %.1f MB; LARGE one member of %.0f MiB; EMPTY %zu empty members\n",
              Root.c_str(), SmallFiles, static_cast<double>(SmallBytes) / 1e6, static_cast<double>(LargeBytes) / (1 << 20),
              EmptyMembers);
  std::printf("%-24s %5s %11s %11s %9s %12s %12s\n", "work", "cpus", "PKUNZIP", "unzip", "ratio", "PK peak KB",
              "unzip peak KB");
  for (const char* corpus : {"SMALL", "LARGE", "EMPTY-t", "EMPTY-x"}) {
    for (unsigned cpus : ProcessorCounts()) {
      std::string c = " " + std::to_string(cpus);
      if (Samples.count(std::string(corpus) + " pk" + c) == 0) continue;
      Sample a = Median(Samples[std::string(corpus) + " pk" + c]), b = Median(Samples[std::string(corpus) + " info" + c]);
      std::printf("%-24s %5u %10.3fs %10.3fs %9.3f %12ld %12ld\n", corpus, cpus, a.seconds, b.seconds,
                  b.seconds > 0 ? a.seconds / b.seconds : 0, a.peakKb, b.peakKb);
    }
  }
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  MakeCorpora();
  for (unsigned cpus : ProcessorCounts()) {
    const std::string c = std::to_string(cpus);
    struct Work {
      const char* name;
      int rounds;
      bool allCounts;  // also on 2 and 4 processors
    } works[] = {{"SMALL", 5, true}, {"LARGE", 2, true}, {"EMPTY-t", 3, false}, {"EMPTY-x", 3, false}};
    for (const Work& w : works) {
      if (!w.allCounts && cpus != 1 && cpus != AllProcessors()) continue;
      std::string name = w.name;
      benchmark::RegisterBenchmark((name + "/" + c).c_str(), [=](benchmark::State& s) { Round(s, name, cpus); })
          ->Iterations(w.rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}
