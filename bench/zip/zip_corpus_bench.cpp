// PKZIP.EXE side by side with Info-ZIP zip and with tar | pigz on two corpora the benchmark
// builds itself:
//   small: 2,346 flat files (about 46-49 MB) from this machine: C headers from /usr/include,
//          text and shared libraries from /usr/lib, already-compressed .gz files from /usr/share;
//   large: one member of generated text, 128 MiB by default (KSTR_BENCH_LARGE_MB=1024 makes
//          it larger);
//   numeric: 60 files of counting lines as seq prints them (1 to 20,000 .. 197,000), about
//          41 MB: numeric logs and CSV files pack like this;
//   tiny: 20,000 files of 0 to 200 bytes, where the cost per member decides.
// Each program runs as a process pinned to 1, 2, 4 and all processors (as taskset -c 0..n-1
// would), PKZIP and its peer in turns round by round (the order changing every round) so that
// both meet the same load; the time is the child's wall time, the median of the runs. Every
// kind of PKZIP archive (corpus and factor) is checked with unzip -t and 7zz t (where 7zz is
// installed) and its extraction compared with the sources byte for byte. On the tiny files strace -f -c counts the system
// calls per member of one run of each. pigz is left out where it is not installed.
// Not a ctest test: a few minutes.
//   KSTR_BENCH_RUNS=5 sets the runs on the small, numeric and tiny corpora (default 3; the
//          factors other than the default one, whose goal is their size, run once);
//   KSTR_BENCH_LARGE_RUNS=3 those on the large one (default 1);
//   KSTR_BENCH_ONLY=SMALL, LARGE, NUMERIC or TINY runs one corpus.
// Each row of the table ends with its goals and whether the measured ratio meets them.
#include <fcntl.h>
#include <sched.h>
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
#include <random>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/machine_corpus.h"
#include "common/syscall_count.h"
#include "common/timed_run.h"
#include "common/tiny_corpus.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::AllProcessors;
using bench_corpus::EndsWith;
using bench_corpus::ProcessorCounts;

std::string Root;  // temporary folder: drive C:
uint64_t SmallBytes = 0, LargeBytes = 0, NumericBytes = 0, TinyBytes = 0;
size_t SmallFiles = 0, NumericFiles = 0, TinyFiles = 0;
long PkCalls = -1, ZipCalls = -1;                  // system calls on the tiny corpus
std::map<std::string, std::vector<double>> Times;  // seconds, by label
std::map<std::string, uint64_t> Sizes;             // archive bytes, by label
std::vector<std::string> Failures;

void MakeSmallCorpus() {
  bench_corpus::CorpusSize made = bench_corpus::MakeSmallCorpus(Root + "/SMALL");
  SmallFiles = made.files;
  SmallBytes = made.bytes;
}

void MakeTinyCorpus() {
  bench_corpus::CorpusSize made = bench_corpus::MakeTinyCorpus(Root + "/TINY");
  TinyFiles = made.files;
  TinyBytes = made.bytes;
}

void MakeNumericCorpus() {
  fs::create_directories(Root + "/NUMERIC");
  for (int i = 0; i < 60; ++i) {
    std::string lines;
    for (int n = 1; n <= 20000 + 3000 * i; ++n) lines += std::to_string(n) + "\n";
    std::ofstream(Root + "/NUMERIC/N" + std::to_string(i) + ".TXT", std::ios::binary) << lines;
    NumericBytes += lines.size();
    ++NumericFiles;
  }
}

// Lines of words drawn with a skewed frequency from a fixed vocabulary: text that deflates
// about as well as prose does.
void MakeLargeText(uint64_t want) {
  fs::create_directories(Root + "/LARGE");
  std::mt19937 rng(1989);
  auto word = [&] {
    static const char letters[] = "etaoinshrdlucmfwypvbgkqjxz";
    std::string w;
    for (size_t i = 0, length = 2 + rng() % 8; i < length; ++i) w += letters[std::min(rng() % 26, rng() % 26)];
    return w;
  };
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 5000; ++i) vocabulary.push_back(word());
  std::ofstream big(Root + "/LARGE/BIG.TXT", std::ios::binary);
  std::string chunk;
  while (LargeBytes < want) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      for (size_t w = 0, line = 4 + rng() % 12; w < line; ++w) {
        chunk += vocabulary[std::min(rng() % vocabulary.size(), rng() % vocabulary.size())];
        chunk += ' ';
      }
      chunk += "\r\n";
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), want - LargeBytes));
    big.write(chunk.data(), static_cast<std::streamsize>(n));
    LargeBytes += n;
  }
}

// Wall seconds on cpus processors, or -1 on failure.
double TimeRun(const std::vector<std::string>& argv, const std::string& cwd, unsigned cpus) {
  return bench_corpus::TimeRun(argv, cwd, Root, cpus).seconds;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

void Record(const std::string& label, double seconds, const std::string& archive) {
  if (seconds < 0) {
    Failures.push_back(label + ": the program failed");
    return;
  }
  Times[label].push_back(seconds);
  Sizes[label] = FileSize(archive);
  std::printf("%-28s %8.3fs %12llu bytes\n", label.c_str(), seconds, static_cast<unsigned long long>(Sizes[label]));
  std::fflush(stdout);
}

// A source and its member share a key: the number the small corpus puts before every name
// (the member has the file's DOS name), or else the name in capitals.
std::string Key(const std::string& name) {
  if (name.size() > 5 && name[4] == '_') return name.substr(0, 5);
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec)) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 20), by(1 << 20);
  while (x && y) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0)
      return false;
  }
  return true;
}

bool Have7zz() { return access("/usr/bin/7zz", X_OK) == 0; }

// unzip -t and 7zz t, then every member extracted by unzip and compared with its source.
void Verify(const std::string& label, const std::string& archive, const std::string& sources) {
  if (!Shell("unzip -tqq '" + archive + "'")) Failures.push_back(label + ": unzip -t failed");
  if (Have7zz() && !Shell("7zz t '" + archive + "' >/dev/null")) Failures.push_back(label + ": 7zz t failed");
  const std::string out = Root + "/VERIFY";
  fs::remove_all(out);
  fs::create_directories(out);
  std::map<std::string, fs::path> byKey;
  for (auto& e : fs::directory_iterator(sources)) byKey[Key(e.path().filename().string())] = e.path();
  size_t same = 0;
  if (Shell("unzip -qq -o '" + archive + "' -d '" + out + "'")) {
    for (auto& e : fs::directory_iterator(out)) {
      auto source = byKey.find(Key(e.path().filename().string()));
      if (source != byKey.end() && SameBytes(source->second, e.path())) ++same;
    }
  }
  if (same != byKey.size()) Failures.push_back(label + ": the extracted files differ from their sources");
  fs::remove_all(out);
}

std::string Pkzip() { return std::string(KSTR_DOS_DIR) + "/PKZIP.EXE"; }
bool HavePigz() { return access("/usr/bin/pigz", X_OK) == 0; }

// zip's level for each compression factor (the deflate level the factor picks).
const std::pair<int, int> Factors[] = {{1, 1}, {2, 6}, {3, 8}, {4, 9}};

// The command that packs dir into archive: PKZIP, zip or tar | pigz. zip keeps its extra
// fields on the tiny files (-X elsewhere), as PKZIP keeps the files' times in its own.
std::vector<std::string> PackCommand(const std::string& corpus, const std::string& program, int factor, int level,
                                     const std::string& archive) {
  if (program == "pk") {
    const std::string f = std::to_string(factor);
    return {Pkzip(), "-a", "-EA" + f, "-EB" + f, "C:\\OUT\\" + fs::path(archive).filename().string(), "*.*"};
  }
  if (program == "zip") {
    const std::string extra = corpus == "TINY" ? "" : " -X";
    return {"/bin/sh", "-c", "exec zip -q" + extra + " -" + std::to_string(level) + " '" + archive + "' *"};
  }
  return {"/bin/sh", "-c", "tar -cf - . | pigz -" + std::to_string(level) + " > '" + archive + "'"};
}

std::string ArchivePath(const std::string& corpus, const std::string& program, int factor) {
  return Root + "/OUT/" + corpus.substr(0, 1) + static_cast<char>(std::toupper(program[0])) + std::to_string(factor) +
         (program == "pigz" ? ".TGZ" : ".ZIP");
}

// One archive of corpus ("SMALL", "LARGE", ...) by program on cpus processors.
void Pack(const std::string& corpus, const std::string& program, int factor, int level, unsigned cpus, int runs,
          bool verify = true) {
  const std::string label = corpus + " " + program + " " + std::to_string(factor) + " " + std::to_string(cpus);
  const std::string dir = Root + "/" + corpus;
  const std::string archive = ArchivePath(corpus, program, factor);
  for (int r = 0; r < runs; ++r) {
    fs::remove(archive);
    Shell("sync");
    Record(label, TimeRun(PackCommand(corpus, program, factor, level, archive), dir, cpus), archive);
  }
  if (program == "pk" && verify) Verify(label, archive, dir);
  fs::remove(archive);
}

using bench_corpus::Median;

// A goal of a row: the ratio at most limit (0: none).
std::string Goal(const char* what, double ratio, double limit) {
  if (limit <= 0) return "";
  char text[48];
  std::snprintf(text, sizeof text, " %s<=%.2f %s", what, limit, ratio <= limit ? "met" : "NOT met");
  return text;
}

// One comparison with its goals: the time ratio at most timeGoal (0: none) and, for zip at
// the same level, the size at most zip's.
void Row(const std::string& work, unsigned cpus, const std::string& pk, const std::string& peer, double timeGoal = 0,
         double sizeGoal = 1.0) {
  if (Times.count(pk) == 0 || Times.count(peer) == 0) return;
  double a = Median(Times[pk]), b = Median(Times[peer]);
  double time = b > 0 ? a / b : 0;
  double size = Sizes[peer] ? static_cast<double>(Sizes[pk]) / static_cast<double>(Sizes[peer]) : 0;
  std::printf("%-34s %5u %9.3fs %9.3fs %7.3f %12llu %12llu %7.4f%s%s\n", work.c_str(), cpus, a, b, time,
              static_cast<unsigned long long>(Sizes[pk]), static_cast<unsigned long long>(Sizes[peer]), size,
              Goal("time", time, timeGoal).c_str(), Goal("size", size, sizeGoal).c_str());
}

// A goal between two of PKZIP's own runs: its time on all processors at most that on one.
void SelfRow(const std::string& work, const std::string& all, const std::string& one) {
  if (Times.count(all) == 0 || Times.count(one) == 0) return;
  double a = Median(Times[all]), b = Median(Times[one]);
  double time = b > 0 ? a / b : 0;
  std::printf("%-34s %5u %9.3fs %9.3fs %7.3f %12s %12s %7s%s\n", work.c_str(), AllProcessors(), a, b, time, "", "", "",
              Goal("time", time, 1.0).c_str());
}

void PrintSummary() {
  std::printf(
      "\nCorpora in %s: SMALL %zu files, %.1f MB; LARGE one text member of %.0f MiB; NUMERIC %zu files, %.1f MB;"
      " TINY %zu files, %.2f MB\n",
      Root.c_str(), SmallFiles, static_cast<double>(SmallBytes) / 1e6, static_cast<double>(LargeBytes) / (1 << 20),
      NumericFiles, static_cast<double>(NumericBytes) / 1e6, TinyFiles, static_cast<double>(TinyBytes) / 1e6);
  std::printf("%-34s %5s %10s %10s %7s %12s %12s %7s %s\n", "compare", "cpus", "PKZIP", "peer", "time", "PK bytes",
              "peer bytes", "size", "goals");
  const std::string one = " 1", all = " " + std::to_string(AllProcessors());
  for (unsigned cpus : ProcessorCounts()) {
    const std::string c = " " + std::to_string(cpus);
    for (auto [factor, level] : Factors) {
      const std::string f = std::to_string(factor), l = std::to_string(level);
      Row("SMALL -EA" + f + " -EB" + f + " / zip -" + l, cpus, "SMALL pk " + f + c, "SMALL zip " + f + c,
          factor == 2 && cpus == 1 ? 0.4 : 0);
      Row("NUMERIC -EA" + f + " -EB" + f + " / zip -" + l, cpus, "NUMERIC pk " + f + c, "NUMERIC zip " + f + c);
    }
    Row("SMALL -EA2 -EB2 / tar | pigz -6", cpus, "SMALL pk 2" + c, "SMALL pigz 2" + c, 0, 0);
    Row("LARGE -EA2 / zip -6", cpus, "LARGE pk 2" + c, "LARGE zip 2" + c);
    Row("TINY -EA2 -EB2 / zip -6", cpus, "TINY pk 2" + c, "TINY zip 2" + c, cpus == 1 ? 0.8 : 0);
    Row("TINY -EA2 -EB2 / tar | pigz -6", cpus, "TINY pk 2" + c, "TINY pigz 2" + c, cpus == AllProcessors() ? 1.0 : 0,
        0);
  }
  SelfRow("TINY -EA2 all / one processor", "TINY pk 2" + all, "TINY pk 2" + one);
  if (PkCalls >= 0 && ZipCalls >= 0 && TinyFiles > 0) {
    const double pk = static_cast<double>(PkCalls) / static_cast<double>(TinyFiles);
    const double zip = static_cast<double>(ZipCalls) / static_cast<double>(TinyFiles);
    std::printf("%-34s %5u %9.2f/m %8.2f/m %7.3f %12s %12s %7s%s\n", "TINY system calls / zip -6", 1u, pk, zip,
                pk / zip, "", "", "", Goal("calls", pk / zip, 1.0).c_str());
  }
  std::printf("(zip is single-threaded: the more processors, the more PKZIP gains; a row of cpus n ran both on n)\n");
  if (!HavePigz()) std::printf("pigz is not installed: no comparison with it\n");
  if (!bench_corpus::HaveStrace()) std::printf("strace is not installed: no count of system calls\n");
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
}

// PKZIP and its peer on one work, round by round, the one to go first changing every round;
// the last round's PKZIP archive is checked when verify is set.
void Paired(const std::string& corpus, const std::string& peer, int factor, int level, unsigned cpus, int runs,
            bool verify) {
  for (int r = 0; r < runs; ++r) {
    const bool pkFirst = r % 2 == 0, last = r + 1 == runs;
    Pack(corpus, pkFirst ? "pk" : peer, factor, level, cpus, 1, verify && pkFirst && last);
    Pack(corpus, pkFirst ? peer : "pk", factor, level, cpus, 1, verify && !pkFirst && last);
  }
}

// One run of each under strace, on one processor: the system calls per member.
void CountTinyCalls() {
  const std::string dir = Root + "/TINY";
  for (const char* program : {"pk", "zip"}) {
    const std::string archive = ArchivePath("TINY", program, 2);
    fs::remove(archive);
    long calls =
        bench_corpus::CountSyscalls(PackCommand("TINY", program, 2, 6, archive), dir, Root, 1, Root + "/strace.txt");
    (program[0] == 'p' ? PkCalls : ZipCalls) = calls;
    fs::remove(archive);
  }
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kstr-zipbench-XXXXXX";
  Root = mkdtemp(pattern);
  fs::create_directories(Root + "/OUT");
  const char* large = std::getenv("KSTR_BENCH_LARGE_MB");
  const char* runsText = std::getenv("KSTR_BENCH_RUNS");
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 3;
  const char* largeRunsText = std::getenv("KSTR_BENCH_LARGE_RUNS");
  const int largeRuns = largeRunsText ? std::max(1, std::atoi(largeRunsText)) : 1;
  const std::string only = std::getenv("KSTR_BENCH_ONLY") ? std::getenv("KSTR_BENCH_ONLY") : "";
  auto wanted = [&](const char* corpus) { return only.empty() || only == corpus; };
  if (wanted("SMALL")) MakeSmallCorpus();
  if (wanted("NUMERIC")) MakeNumericCorpus();
  if (wanted("TINY")) MakeTinyCorpus();
  if (wanted("LARGE")) MakeLargeText(static_cast<uint64_t>(large ? std::atoll(large) : 128) << 20);
  for (unsigned cpus : ProcessorCounts()) {
    // Each kind of archive is checked once, from its run on one processor.
    const bool verify = cpus == 1;
    if (wanted("LARGE")) Paired("LARGE", "zip", 2, 6, cpus, largeRuns, verify);
    for (auto [factor, level] : Factors) {
      // Every factor on one processor; the default one, with its time goal, on every count.
      if (factor != 2 && cpus != 1) continue;
      for (const char* corpus : {"SMALL", "NUMERIC"}) {
        if (wanted(corpus)) Paired(corpus, "zip", factor, level, cpus, factor == 2 ? runs : 1, verify);
      }
    }
    if (wanted("TINY")) Paired("TINY", "zip", 2, 6, cpus, runs, verify);
    if (HavePigz()) {
      if (wanted("SMALL")) Paired("SMALL", "pigz", 2, 6, cpus, runs, false);
      if (wanted("TINY")) Paired("TINY", "pigz", 2, 6, cpus, runs, false);
    }
  }
  if (wanted("TINY")) CountTinyCalls();
  PrintSummary();
  fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}
