// Extracting 20,000 tiny files (0 to 200 bytes of text) side by side: ARC.COM x against
// Debian's arc x on one processor, and ARC.COM x on every processor against itself on one.
// The archive is made once by ARC.COM a and must pass `arc t` first; both programs extract
// that same archive, in /dev/shm where there is one, into fresh folders, in turns whose order
// changes every round, and every extraction is compared with the files byte for byte. The
// table gives the medians, the ratios and the goals beside them, and the system calls per
// member of each program (from strace -c -f, where it is installed). Not a ctest test:
//   arc_tiny_files_bench                       (KSTR_BENCH_ROUNDS=9 for more rounds; default 7)
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/run_quietly.h"
#include "common/timed_run.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFiles = 20000;
constexpr const char* kDebianArc = "/usr/bin/arc";
std::string Root;  // drive C:
std::vector<std::string> Failures;

std::string FileName(size_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "T%05zu.TXT", i);
  return name;
}

// Words and numbers of 0 to 200 bytes, as notes, scripts and settings files are.
void MakeFiles(const fs::path& folder) {
  fs::create_directories(folder);
  std::mt19937 random(20000);
  const char* words[] = {"alpha", "beta", "record", "value", "index", "data", "file", "\r\n", "0", "17", "=", "#"};
  for (size_t i = 0; i < kFiles; ++i) {
    size_t size = random() % 201;
    std::string text;
    while (text.size() < size) text += std::string(words[random() % std::size(words)]) + " ";
    text.resize(size);
    std::ofstream(folder / FileName(i), std::ios::binary) << text;
  }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SameFiles(const fs::path& made, const fs::path& source) {
  for (size_t i = 0; i < kFiles; ++i)
    if (ReadAll(made / FileName(i)) != ReadAll(source / FileName(i))) return false;
  return static_cast<size_t>(std::distance(fs::directory_iterator(made), fs::directory_iterator())) == kFiles;
}

unsigned Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

struct Runner {
  const char* Label;
  bool Ours;
  unsigned Cpus;  // 0: every processor
};

std::vector<std::string> Command(const Runner& r, const std::string& out) {
  if (r.Ours) return {std::string(KSTR_DOS_DIR) + "/ARC.COM", "x", "C:\\TINY.ARC", "C:\\" + out + "\\"};
  return {kDebianArc, "x", Root + "/TINY.ARC"};
}

double Run(const Runner& r, int round) {
  const std::string out = std::string("OUT") + std::to_string(round) + (r.Ours ? "O" : "T") + std::to_string(r.Cpus);
  fs::remove_all(Root + "/" + out);
  fs::create_directory(Root + "/" + out);
  const std::string cwd = r.Ours ? Root : Root + "/" + out;
  bench_corpus::TimedRun run = bench_corpus::TimeRun(Command(r, out), cwd, Root, r.Cpus);
  if (run.seconds < 0)
    Failures.push_back(std::string(r.Label) + ": the program failed");
  else if (!SameFiles(Root + "/" + out, Root + "/SRC"))
    Failures.push_back(std::string(r.Label) + ": files differ");
  fs::remove_all(Root + "/" + out);
  return run.seconds;
}

// System calls per member, counted by strace over one run; -1 without strace.
double CallsPerMember(const Runner& r) {
  if (access("/usr/bin/strace", X_OK) != 0) return -1;
  const std::string out = r.Ours ? "SCOURS" : "SCTHEIRS";
  fs::remove_all(Root + "/" + out);
  fs::create_directory(Root + "/" + out);
  const std::string counts = Root + "/strace-" + out + ".txt";
  std::vector<std::string> args = {"-c", "-f", "-o", counts};
  std::vector<std::string> command = Command(r, out);
  const std::string program = command[0];
  args.push_back(program);
  args.insert(args.end(), command.begin() + 1, command.end());
  const std::string cwd = r.Ours ? Root : Root + "/" + out;
  if (!bench_corpus::RunQuietly("/usr/bin/strace", args, cwd, {"KSTRDRIVES=C=" + Root})) return -1;
  std::ifstream in(counts);
  std::string line, total;
  while (std::getline(in, line))
    if (line.find(" total") != std::string::npos) total = line;
  fs::remove_all(Root + "/" + out);
  // "100.00    0.123456           1    140000     20000 total": the calls are the fourth field.
  double seconds = 0, percent = 0;
  long usecs = 0, calls = 0;
  if (std::sscanf(total.c_str(), "%lf %lf %ld %ld", &percent, &seconds, &usecs, &calls) != 4) return -1;
  return static_cast<double>(calls) / kFiles;
}

}  // namespace

int main() {
  std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = base + "/kstr-tinyfiles-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror(pattern.c_str());
    return 1;
  }
  Root = pattern;
  MakeFiles(Root + "/SRC");
  if (!bench_corpus::RunQuietly(std::string(KSTR_DOS_DIR) + "/ARC.COM", {"a", "C:\\TINY.ARC", "C:\\SRC\\*.*"}, Root,
                                {"KSTRDRIVES=C=" + Root})) {
    std::printf("ARC.COM could not make the archive\n");
    return 1;
  }
  if (access(kDebianArc, X_OK) != 0) {
    std::printf("no %s: nothing to compare with\n", kDebianArc);
    return 1;
  }
  if (!bench_corpus::RunQuietly(kDebianArc, {"t", Root + "/TINY.ARC"}, Root))
    Failures.push_back("arc t refused the archive");
  const char* roundsText = std::getenv("KSTR_BENCH_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 7;
  const Runner runners[] = {
      {"ARC.COM x, 1 processor", true, 1}, {"arc x, 1 processor", false, 1}, {"ARC.COM x, every processor", true, 0}};
  std::map<std::string, std::vector<double>> seconds;
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < std::size(runners); ++k) {
      const Runner& r = runners[(k + static_cast<size_t>(round)) % std::size(runners)];
      seconds[r.Label].push_back(Run(r, round));
    }
  auto median = [&](const Runner& r) { return bench_corpus::Median(seconds[r.Label]); };
  const double oursOne = median(runners[0]), theirsOne = median(runners[1]), oursAll = median(runners[2]);
  std::printf("\n%zu files of 0 to 200 bytes in %s; %u processors; medians of %d rounds\n", kFiles, Root.c_str(),
              Processors(), rounds);
  std::printf("%-30s %9s\n", "run", "median");
  for (const Runner& r : runners) std::printf("%-30s %8.3fs\n", r.Label, median(r));
  auto line = [](const char* what, double ratio, double goal) {
    std::printf("%-44s ratio %6.3f  goal <=%.2f %s\n", what, ratio, goal, ratio <= goal ? "met" : "NOT met");
  };
  line("ARC.COM x / arc x, one processor", theirsOne > 0 ? oursOne / theirsOne : 0, 0.8);
  line("ARC.COM x every processor / one processor", oursOne > 0 ? oursAll / oursOne : 0, 1.0);
  const double ours = CallsPerMember(runners[0]), theirs = CallsPerMember(runners[1]);
  if (ours >= 0 && theirs >= 0) {
    std::printf("system calls per member: ARC.COM x %.2f, arc x %.2f", ours, theirs);
    std::printf("  goal <= the peer's %s\n", ours <= theirs ? "met" : "NOT met");
  }
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
  fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}
