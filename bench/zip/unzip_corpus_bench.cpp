// PKUNZIP.EXE side by side with Info-ZIP unzip on three corpora the benchmark builds itself:
//   small:  2,346 flat files (about 46 MB) from this machine: C headers from /usr/include, text
//           and shared libraries from /usr/lib and /usr/share, already-compressed .gz files;
//   large:  one member of 256 MiB (the small corpus over and over), zipped by Info-ZIP zip -1;
//   numeric: 60 files of counting lines as seq prints them, zipped by zip -6;
//   tiny:   20,000 files of 0 to 200 bytes, zipped by zip -6;
//   empty:  70,000 empty members (testing, listing and extracting them: time and peak memory;
//           testing and listing hold the directory only, within 8 MiB).
// Each program runs as a process pinned to 1, 2, 4 and all processors (as taskset -c would),
// PKUNZIP and unzip in turns so that both meet the same load;
// the time is the child's wall time and the peak memory its maximum resident set, from
// /usr/bin/time -f %M. Every extraction is compared with its source byte for byte.
// On the tiny files strace -f -c counts the system calls per member of one extraction of each.
// At the end a table gives the medians, the ratios PKUNZIP / unzip and each goal beside them.
//   KSTR_BENCH_LARGE_MB=1024 makes the large member larger (default 256).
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
#include "common/syscall_count.h"
#include "common/timed_run.h"
#include "common/tiny_corpus.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::AllProcessors;
using bench_corpus::ProcessorCounts;

std::string Root;  // temporary folder: drive C:
uint64_t SmallBytes = 0, LargeBytes = 0;
size_t SmallFiles = 0, TinyFiles = 0;
long PkCalls = -1, UnzipCalls = -1;  // system calls extracting the tiny corpus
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
      if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0)
        return false;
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
  uint64_t want =
      static_cast<uint64_t>(std::getenv("KSTR_BENCH_LARGE_MB") ? std::atoll(std::getenv("KSTR_BENCH_LARGE_MB")) : 256)
      << 20;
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
  if (!Shell("cd " + Root + "/LARGE && zip -q -1 -X ../LARGE.ZIP BIG.DAT"))
    Failures.push_back("zip of the large member");
  fs::create_directories(Root + "/NUMERIC");
  for (int i = 0; i < 60; ++i) {
    std::string lines;
    for (int n = 1; n <= 20000 + 3000 * i; ++n) lines += std::to_string(n) + "\n";
    std::ofstream(Root + "/NUMERIC/N" + std::to_string(i) + ".TXT", std::ios::binary) << lines;
  }
  if (!Shell("cd " + Root + "/NUMERIC && zip -q -6 -X ../NUMERIC.ZIP *"))
    Failures.push_back("zip of the numeric corpus");
  TinyFiles = bench_corpus::MakeTinyCorpus(Root + "/TINY").files;
  if (!Shell("cd " + Root + "/TINY && zip -q -6 -X ../TINY.ZIP *")) Failures.push_back("zip of the tiny corpus");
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
  const bool extract = work != "EMPTY-t" && work != "EMPTY-v";
  const std::string mode = work == "EMPTY-v" ? "-v" : "-t";  // what a run that does not extract does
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
                       : std::vector<std::string>{Pkunzip(), mode, "C:\\" + corpus + ".ZIP"};
      } else {
        argv = extract ? std::vector<std::string>{"/usr/bin/unzip", "-q", "-o", Root + "/" + corpus + ".ZIP", "-d", out}
                       : std::vector<std::string>{"/usr/bin/unzip", mode == "-v" ? "-v" : "-tq",
                                                  Root + "/" + corpus + ".ZIP"};
      }
      taken[pk ? 0 : 1] = TimeRun(argv, Root, cpus);
    }
    ++round;
    Record(state, work + " pk" + c, taken[0]);
    Record(state, work + " info" + c, taken[1]);
  }
  for (const char* who : {"_pk", "_info"}) {
    const std::string out = Root + "/X_" + corpus + who;
    if (!empty && !SameTree(Root + "/" + corpus, out))
      Failures.push_back(work + who + c + ": the extracted files differ from their sources");
    if (empty && extract &&
        static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())) != EmptyMembers) {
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

// The goals of a row: the time ratio at most timeGoal, PKUNZIP's peak at most peakGoalKb (0: none).
std::string Goals(double ratio, double timeGoal, long peakKb, long peakGoalKb) {
  std::string goals;
  char text[64];
  if (timeGoal > 0) {
    std::snprintf(text, sizeof text, " time<=%.2f %s", timeGoal, ratio <= timeGoal ? "met" : "NOT met");
    goals += text;
  }
  if (peakGoalKb > 0) {
    std::snprintf(text, sizeof text, " peak<=%ldMB %s", peakGoalKb / 1024, peakKb <= peakGoalKb ? "met" : "NOT met");
    goals += text;
  }
  return goals;
}

// The peak memory a work may take, 0 for none.
long PeakGoalKb(const std::string& work) {
  if (work == "LARGE") return 64 * 1024;
  if (work == "EMPTY-t" || work == "EMPTY-v") return 8 * 1024;
  return 0;
}

void PrintSummary() {
  std::printf(
      "\nCorpora in %s: SMALL %zu files, %.1f MB; LARGE one member of %.0f MiB; NUMERIC 60 files; TINY %zu files;"
      " EMPTY %zu empty members\n",
      Root.c_str(), SmallFiles, static_cast<double>(SmallBytes) / 1e6, static_cast<double>(LargeBytes) / (1 << 20),
      TinyFiles, EmptyMembers);
  std::printf("%-24s %5s %11s %11s %9s %12s %12s %s\n", "work", "cpus", "PKUNZIP", "unzip", "ratio", "PK peak KB",
              "unzip peak KB", "goals");
  for (const char* corpus : {"SMALL", "NUMERIC", "TINY", "LARGE", "EMPTY-t", "EMPTY-v", "EMPTY-x"}) {
    const std::string name = corpus;
    for (unsigned cpus : ProcessorCounts()) {
      std::string c = " " + std::to_string(cpus);
      if (Samples.count(name + " pk" + c) == 0) continue;
      Sample a = Median(Samples[name + " pk" + c]), b = Median(Samples[name + " info" + c]);
      const double ratio = b.seconds > 0 ? a.seconds / b.seconds : 0;
      // One processor: the many-file corpora at most half of unzip's time, the tiny ones 0.8;
      // one large member within 64 MB on every count, testing and listing 70,000 members within 8 MB.
      const double timeGoal = cpus != 1 ? 0 : name == "TINY" ? 0.8 : name == "SMALL" || name == "NUMERIC" ? 0.5 : 0;
      std::printf("%-24s %5u %10.3fs %10.3fs %9.3f %12ld %12ld%s\n", corpus, cpus, a.seconds, b.seconds, ratio,
                  a.peakKb, b.peakKb, Goals(ratio, timeGoal, a.peakKb, PeakGoalKb(name)).c_str());
    }
  }
  const std::string all = " " + std::to_string(AllProcessors());
  if (AllProcessors() > 1 && Samples.count("TINY pk 1") != 0 && Samples.count("TINY pk" + all) != 0) {
    const double a = Median(Samples["TINY pk" + all]).seconds, b = Median(Samples["TINY pk 1"]).seconds;
    std::printf("%-24s %5u %10.3fs %10.3fs %9.3f %12s %12s%s\n", "TINY all / one cpu", AllProcessors(), a, b,
                b > 0 ? a / b : 0, "", "", Goals(b > 0 ? a / b : 0, 1.0, 0, 0).c_str());
  }
  if (PkCalls >= 0 && UnzipCalls >= 0 && TinyFiles > 0) {
    const double pk = static_cast<double>(PkCalls) / static_cast<double>(TinyFiles);
    const double info = static_cast<double>(UnzipCalls) / static_cast<double>(TinyFiles);
    std::printf("%-24s %5u %9.2f/m %9.2f/m %9.3f %12s %12s calls<=1.00 %s\n", "TINY system calls", 1u, pk, info,
                pk / info, "", "", pk <= info ? "met" : "NOT met");
  }
  if (!bench_corpus::HaveStrace()) std::printf("strace is not installed: no count of system calls\n");
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
}

// One extraction of the tiny corpus by each under strace, on one processor.
void CountTinyCalls() {
  for (bool pk : {true, false}) {
    const std::string out = Root + "/X_TINY_calls";
    fs::remove_all(out);
    fs::create_directory(out);
    std::vector<std::string> argv =
        pk ? std::vector<std::string>{Pkunzip(), "-o", "C:\\TINY.ZIP", "C:\\X_TINY_calls"}
           : std::vector<std::string>{"/usr/bin/unzip", "-q", "-o", Root + "/TINY.ZIP", "-d", out};
    (pk ? PkCalls : UnzipCalls) = bench_corpus::CountSyscalls(argv, Root, Root, 1, Root + "/strace.txt");
    fs::remove_all(out);
  }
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
    } works[] = {{"SMALL", 3, true},    {"NUMERIC", 3, false}, {"TINY", 3, true},    {"LARGE", 2, true},
                 {"EMPTY-t", 3, false}, {"EMPTY-v", 3, false}, {"EMPTY-x", 3, false}};
    for (const Work& w : works) {
      if (!w.allCounts && cpus != 1 && cpus != AllProcessors()) continue;
      std::string name = w.name;
      benchmark::RegisterBenchmark((name + "/" + c).c_str(), [=](benchmark::State& s) { Round(s, name, cpus); })
          ->Iterations(w.rounds)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CountTinyCalls();
  PrintSummary();
  fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}
