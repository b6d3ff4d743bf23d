// How adding many tiny files grows with their count: ARC.COM a, PAK a and PKPAK a each make a
// new archive of 2,500, 5,000, 10,000 and 20,000 files of 0 to 200 bytes, round by round in
// turns; every archive must pass Debian's `arc t` where it is installed (that arc itself takes
// minutes for 20,000 files, so it is not timed here). The table gives the median times and,
// per program, the growth from 2,500 to 20,000 members against the goal of a linear cost: at
// most 9 times. Not a ctest test. Pin it as the other comparisons are, e.g.
//   taskset -c 3 arc_growth_bench        (KSTR_BENCH_RUNS=5 sets the rounds, default 3)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/run_quietly.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDebianArc = "/usr/bin/arc";
const size_t kCounts[] = {2500, 5000, 10000, 20000};
constexpr double kGrowthGoal = 9.0;

struct Program {
  const char* Label;
  std::string Path;
};

fs::path Folder(const fs::path& root, size_t count) { return root / ("T" + std::to_string(count)); }

void MakeFiles(const fs::path& root) {
  std::mt19937 random(2027);
  for (size_t count : kCounts) {
    fs::create_directories(Folder(root, count));
    for (size_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "F%05zu.TXT", i);
      std::string data(random() % 201, ' ');
      for (char& c : data) c = static_cast<char>(32 + random() % 95);
      std::ofstream(Folder(root, count) / name, std::ios::binary) << data;
    }
  }
}

// Wall seconds of one new archive of the folder's files, or -1 when the program failed.
double AddAll(const fs::path& root, const Program& program, size_t count) {
  const fs::path folder = Folder(root, count);
  const std::string archive = "A" + std::to_string(count) + ".ARC";
  fs::remove(root / archive);
  auto start = std::chrono::steady_clock::now();
  bool ok = bench_corpus::RunQuietly(program.Path, {}, folder,
                                     {"KSTRDRIVES=C=" + root.string(), "KSTRDOSDIRS=C:\\T" + std::to_string(count),
                                      "KSTRDOSDRIVE=C", "KSTRCMDLINE=a ..\\" + archive + " *.*"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every archive must read back whole in Debian's arc where it is installed.
  if (ok && access(kDebianArc, X_OK) == 0) ok = bench_corpus::RunQuietly(kDebianArc, {"t", archive}, root);
  fs::remove(root / archive);
  return ok ? seconds : -1;
}

}  // namespace

int main() {
  const char* runsText = std::getenv("KSTR_BENCH_RUNS");
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 3;
  std::string pattern = (fs::temp_directory_path() / "kstr-arcgrowth-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror(pattern.c_str());
    return 1;
  }
  const fs::path root = pattern;
  MakeFiles(root);
  std::vector<Program> programs = {{"ARC.COM a", std::string(KSTR_DOS_DIR) + "/ARC.COM"},
                                   {"PAK a", std::string(KSTR_DOS_DIR) + "/PAK.EXE"},
                                   {"PKPAK a", std::string(KSTR_DOS_DIR) + "/PKPAK.EXE"}};
  std::map<std::string, std::vector<double>> times;  // by program and count
  bool failed = false;
  for (int r = 0; r < runs; ++r)
    for (size_t count : kCounts)
      for (const Program& p : programs) {
        double seconds = AddAll(root, p, count);
        if (seconds < 0) {
          std::printf("FAILED: %s on %zu files\n", p.Label, count);
          failed = true;
          continue;
        }
        times[std::string(p.Label) + " " + std::to_string(count)].push_back(seconds);
      }
  std::printf("\n%-10s", "files");
  for (size_t count : kCounts) std::printf(" %9zu", count);
  std::printf(" %8s  goal\n", "growth");
  for (const Program& p : programs) {
    std::printf("%-10s", p.Label);
    for (size_t count : kCounts)
      std::printf(" %8.3fs", bench_corpus::Median(times[std::string(p.Label) + " " + std::to_string(count)]));
    const double first = bench_corpus::Median(times[std::string(p.Label) + " 2500"]);
    const double last = bench_corpus::Median(times[std::string(p.Label) + " 20000"]);
    const double growth = first > 0 ? last / first : 0;
    std::printf(" %8.2f  growth<=%.0f %s\n", growth, kGrowthGoal, growth <= kGrowthGoal ? "met" : "NOT met");
  }
  std::printf("(medians of %d rounds; 20,000 members within 9 times the time of 2,500 is linear)\n", runs);
  fs::remove_all(root);
  return failed ? 1 : 0;
}
