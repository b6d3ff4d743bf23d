// Archives of 70,000 small members, the ARC-family programs side by side with Debian's arc and
// PKUNZIP.EXE with Info-ZIP unzip: extracting (ARC x, PAK E and ARCE against arc x), testing and
// listing (ARC t and v against arc t and v, PKUNZIP -t and -v against unzip -tq and -v). Both
// archives hold the same members ("member N" and a line end, stored), built by the bench itself
// in /dev/shm where there is one, so that disk write-back does not swamp the figures. Each round
// runs ours and theirs in turns (the order changes every round) so that both meet the same load;
// the time is the child's wall time, the peak memory its maximum resident set from
// /usr/bin/time -f %M. Every extraction is checked for all its files. At the end a table gives
// the medians, the ratios ours / theirs and the largest peaks.
//   many_members_bench                       (every processor)
//   KSTR_BENCH_ROUNDS=9 many_members_bench   (more rounds; default 5)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/stored_zip.h"
#include "common/timed_run.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::Put16;
using bench_corpus::Put32;
using bench_corpus::StoredMember;
using bench_corpus::StoredZip;

constexpr size_t Members = 70000;
std::string Root;  // drive C:
std::vector<std::string> Failures;

uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? static_cast<uint16_t>(crc >> 1 ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

std::string MemberName(size_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07zu.TXT", i);
  return name;
}
std::string MemberData(size_t i) { return "member " + std::to_string(i) + "\r\n"; }

constexpr uint16_t DosDate = (10 << 9) | (6 << 5) | 15;  // 15 June 1990
constexpr uint16_t DosTime = (12 << 11) | (30 << 5);

// Stored members (method 2), each header followed by its data, then the end marker.
void MakeArc(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < Members; ++i) {
    std::string name = MemberName(i), data = MemberData(i);
    out += '\x1A';
    out += '\x02';
    out += name;
    out.append(13 - name.size(), '\0');
    Put32(out, data.size());
    Put16(out, DosDate);
    Put16(out, DosTime);
    Put16(out, Crc16(data));
    Put32(out, data.size());
    out += data;
  }
  out += "\x1A";
  out += '\0';
  std::ofstream(path, std::ios::binary) << out;
}

// The same members stored in a ZIP archive.
void MakeZip(const std::string& path) {
  std::ofstream(path, std::ios::binary) << StoredZip(
      Members,
      [](size_t i) {
        return StoredMember{MemberName(i), MemberData(i)};
      },
      DosDate, DosTime);
}

std::string Dos(const char* program) { return std::string(KSTR_DOS_DIR) + "/" + program; }

// One comparison: our program and the peer on the same archive; an extraction writes into a
// folder of its own (made empty before each run), our program naming it as its target.
struct Work {
  const char* Name;
  std::vector<std::string> Ours;    // "%OUT%" stands for the DOS target folder
  std::vector<std::string> Theirs;  // run in the target folder when extracting
  bool Extracts;
  // The goal: extracting at most the peer's time; testing and listing under 8 MB.
  double TimeGoal = 0;  // ratio ours / theirs, 0: none
  long PeakGoalKb = 0;  // our peak, 0: none
};

const std::vector<Work>& Works() {
  // clang-format off
  static const std::vector<Work> works = {
      {"ARC x", {Dos("ARC.COM"), "x", "C:\\M70K.ARC", "%OUT%"}, {"/usr/bin/arc", "x", "%ROOT%/M70K.ARC"}, true, 1.0},
      {"PAK E", {Dos("PAK.EXE"), "E", "C:\\M70K.ARC", "%OUT%"}, {"/usr/bin/arc", "x", "%ROOT%/M70K.ARC"}, true, 1.0},
      {"ARCE", {Dos("ARCE.COM"), "C:\\M70K.ARC", "%OUT%"}, {"/usr/bin/arc", "x", "%ROOT%/M70K.ARC"}, true, 1.0},
      {"ARC t", {Dos("ARC.COM"), "t", "C:\\M70K.ARC"}, {"/usr/bin/arc", "t", "%ROOT%/M70K.ARC"}, false, 0, 8192},
      {"ARC v", {Dos("ARC.COM"), "v", "C:\\M70K.ARC"}, {"/usr/bin/arc", "v", "%ROOT%/M70K.ARC"}, false, 0, 8192},
      {"PKUNZIP -t", {Dos("PKUNZIP.EXE"), "-t", "C:\\M70K.ZIP"}, {"/usr/bin/unzip", "-tq", "%ROOT%/M70K.ZIP"}, false, 0, 8192},
      {"PKUNZIP -v", {Dos("PKUNZIP.EXE"), "-v", "C:\\M70K.ZIP"}, {"/usr/bin/unzip", "-v", "%ROOT%/M70K.ZIP"}, false, 0, 8192},
  };
  // clang-format on
  return works;
}

std::vector<std::string> Filled(std::vector<std::string> argv, const std::string& outDos) {
  for (std::string& a : argv) {
    if (a == "%OUT%") a = outDos;
    if (a.rfind("%ROOT%", 0) == 0) a = Root + a.substr(6);
  }
  return argv;
}

size_t FilesIn(const std::string& folder) {
  std::error_code ec;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

// Every member there, the last one with its data.
bool ExtractedWhole(const std::string& folder) {
  std::ifstream last(folder + "/" + MemberName(Members - 1), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(last)), std::istreambuf_iterator<char>());
  return FilesIn(folder) == Members && data == MemberData(Members - 1);
}

std::map<std::string, std::vector<bench_corpus::TimedRun>> Samples;  // "work ours" / "work theirs"

void Round(benchmark::State& state, const Work& work) {
  size_t round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool ours = (k + round) % 2 == 0;
      const std::string out = std::string(ours ? "X_OURS" : "X_THEIRS");
      std::string cwd = Root;
      if (work.Extracts) {
        fs::remove_all(Root + "/" + out);
        fs::create_directory(Root + "/" + out);
        if (!ours) cwd = Root + "/" + out;
      }
      std::vector<std::string> argv = Filled(ours ? work.Ours : work.Theirs, "C:\\" + out + "\\");
      bench_corpus::TimedRun run = bench_corpus::TimeRun(argv, cwd, Root, 0, Root + "/peak.txt");
      std::string label = std::string(work.Name) + (ours ? " ours" : " theirs");
      if (run.seconds < 0) {
        Failures.push_back(label + ": the program failed");
        state.SkipWithError((label + ": the program failed").c_str());
        return;
      }
      if (work.Extracts && !ExtractedWhole(Root + "/" + out))
        Failures.push_back(label + ": not every member came out whole");
      if (ours) state.SetIterationTime(run.seconds);
      Samples[label].push_back(run);
    }
    ++round;
  }
}

void PrintSummary() {
  std::printf("\n%zu members in %s; medians of %zu rounds\n", Members, Root.c_str(),
              Samples.empty() ? size_t{0} : Samples.begin()->second.size());
  std::printf("%-12s %-14s %10s %10s %8s %11s %11s  %s\n", "work", "peer", "ours", "peer", "ratio", "ours KB",
              "peer KB", "goal");
  for (const Work& work : Works()) {
    auto ours = Samples.find(std::string(work.Name) + " ours"),
         theirs = Samples.find(std::string(work.Name) + " theirs");
    if (ours == Samples.end() || theirs == Samples.end()) continue;
    auto median = [](const std::vector<bench_corpus::TimedRun>& runs) {
      std::vector<double> seconds;
      for (const auto& r : runs) seconds.push_back(r.seconds);
      return bench_corpus::Median(seconds);
    };
    auto peak = [](const std::vector<bench_corpus::TimedRun>& runs) {
      long most = 0;
      for (const auto& r : runs) most = std::max(most, r.peakKb);
      return most;
    };
    double a = median(ours->second), b = median(theirs->second);
    std::string peer = fs::path(work.Theirs[0]).filename().string() + " " + work.Theirs[1];
    const double ratio = b > 0 ? a / b : 0;
    const long ourPeak = peak(ours->second);
    std::string goal;
    if (work.TimeGoal > 0)
      goal =
          "time ratio <=" + std::to_string(work.TimeGoal).substr(0, 4) + (ratio <= work.TimeGoal ? " met" : " NOT met");
    if (work.PeakGoalKb > 0)
      goal =
          "peak <" + std::to_string(work.PeakGoalKb / 1024) + " MB" + (ourPeak < work.PeakGoalKb ? " met" : " NOT met");
    std::printf("%-12s %-14s %9.3fs %9.3fs %8.3f %11ld %11ld  %s\n", work.Name, peer.c_str(), a, b, ratio, ourPeak,
                peak(theirs->second), goal.c_str());
  }
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = base + "/kstr-manymembers-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror(pattern.c_str());
    return 1;
  }
  Root = pattern;
  MakeArc(Root + "/M70K.ARC");
  MakeZip(Root + "/M70K.ZIP");
  const char* roundsText = std::getenv("KSTR_BENCH_ROUNDS");
  int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
  for (const Work& work : Works()) {
    benchmark::RegisterBenchmark(work.Name, [&work](benchmark::State& s) { Round(s, work); })
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  fs::remove_all(Root);
  benchmark::Shutdown();
  return Failures.empty() ? 0 : 1;
}
