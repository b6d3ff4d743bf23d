// XTRACT.EXE side by side with bsdtar and GNU tar on archives the benchmark builds itself:
//   small: 20,000 small files of generated text (100 to 4,000 bytes) in 200 folders, as
//          .tar.gz and .tar.xz;
//   large: one member of generated text followed by 20 small ones, as .tar.gz and .tar.xz,
//          256 MB by default (KSTR_BENCH_LARGE_MB=1024 gives the 1 GB case).
// Each case runs listing (XTRACT -v, bsdtar -t, tar -t) and extracting (XTRACT -d, bsdtar -x,
// tar -x, into an empty folder), and on the large .tar.gz the extraction of 10 named members
// near its end (XTRACT and bsdtar). The programs alternate round by round, their order turned
// each round; the time is the child's wall time, the median of the rounds, and the memory its
// peak resident set (from /usr/bin/time where installed). Every extraction is checked: file
// count and bytes against the corpus. Not a ctest test.
//   KSTR_BENCH_RUNS=5 sets the rounds (default 3);
//   KSTR_BENCH_ONLY=SMALL or LARGE runs one corpus.
// Each row ends with the goals (time within 1.1 of bsdtar's, memory within 2 times) and
// whether the ratios meet them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/median.h"
#include "common/timed_run.h"

namespace fs = std::filesystem;

namespace {

std::string Root;  // the benchmark's folder: drive C:
std::vector<std::string> Failures;

struct Sample {
  std::vector<double> seconds;
  long peakKb = 0;
};
std::map<std::string, Sample> Samples;  // by "case|program"

// Lines of words of a skewed frequency: text that packs about as prose does.
std::string Text(std::mt19937& rng, size_t size) {
  static const char letters[] = "etaoinshrdlucmfwypvbgkqjxz";
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) {
    for (size_t i = 0, length = 2 + rng() % 8; i < length; ++i) out += letters[std::min(rng() % 26, rng() % 26)];
    out += rng() % 11 == 0 ? '\n' : ' ';
  }
  out.resize(size);
  return out;
}

struct Corpus {
  size_t files = 0;
  uint64_t bytes = 0;
};

Corpus MakeSmall(const std::string& folder) {
  std::mt19937 rng(20000);
  Corpus made;
  for (int d = 0; d < 200; ++d) {
    std::string dir = folder + "/d" + std::to_string(d);
    fs::create_directories(dir);
    for (int f = 0; f < 100; ++f) {
      std::string data = Text(rng, 100 + rng() % 3900);
      std::ofstream(dir + "/f" + std::to_string(f) + ".txt", std::ios::binary) << data;
      ++made.files;
      made.bytes += data.size();
    }
  }
  return made;
}

Corpus MakeLarge(const std::string& folder, uint64_t size) {
  std::mt19937 rng(1989);
  fs::create_directories(folder + "/tail");
  Corpus made;
  {
    std::ofstream out(folder + "/big.txt", std::ios::binary);
    // One block of text repeated with a changing line in between: quick to make, and it
    // packs and unpacks at the speed of text.
    const std::string block = Text(rng, 1 << 20);
    for (uint64_t written = 0, n = 0; written < size; ++n) {
      std::string line = "block " + std::to_string(n) + "\n";
      const uint64_t piece = std::min<uint64_t>(block.size(), size - written);
      out.write(block.data(), static_cast<std::streamsize>(piece));
      written += piece;
      if (written + line.size() <= size) {
        out << line;
        written += line.size();
      }
    }
    made.files = 1;
    made.bytes = size;
  }
  for (int f = 0; f < 20; ++f) {
    std::string data = Text(rng, 1000 + rng() % 9000);
    std::ofstream(folder + "/tail/t" + std::to_string(f) + ".txt", std::ios::binary) << data;
    ++made.files;
    made.bytes += data.size();
  }
  return made;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Files below a folder and their bytes.
Corpus Count(const std::string& folder) {
  Corpus c;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file()) {
      ++c.files;
      c.bytes += e.file_size();
    }
  }
  return c;
}

struct Program {
  const char* name;
  std::vector<std::string> list;     // argv before the archive
  std::vector<std::string> extract;  // argv; "{A}" the archive, "{T}" the target folder, "{N}" the names
  bool takesNames;                   // extracts named members
};

std::vector<std::string> Expand(const std::vector<std::string>& words, const std::string& archive,
                                const std::string& target, const std::vector<std::string>& names = {}) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    if (w == "{N}")
      out.insert(out.end(), names.begin(), names.end());
    else
      out.push_back(w == "{A}" ? archive : w == "{T}" ? target : w);
  }
  return out;
}

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"XTRACT",
       {std::string(KSTR_DOS_DIR) + "/XTRACT.EXE", "-v", "{A}"},
       {std::string(KSTR_DOS_DIR) + "/XTRACT.EXE", "-d", "{A}", "{N}", "{T}"},
       true},
      {"bsdtar", {"/usr/bin/bsdtar", "-tf", "{A}"}, {"/usr/bin/bsdtar", "-xf", "{A}", "-C", "{T}", "{N}"}, true},
      {"tar", {"/usr/bin/tar", "-tf", "{A}"}, {"/usr/bin/tar", "-xf", "{A}", "-C", "{T}", "{N}"}, false},
  };
  return programs;
}

void Record(const std::string& key, const bench_corpus::TimedRun& run) {
  Sample& s = Samples[key];
  if (run.seconds < 0) {
    Failures.push_back(key + " failed");
    return;
  }
  s.seconds.push_back(run.seconds);
  s.peakKb = std::max(s.peakKb, run.peakKb);
}

// One round of one case: every program once, in the order of this round.
void RunCase(const std::string& label, const std::string& archive, const Corpus& expected, int round,
             const std::vector<std::string>& names) {
  std::vector<const Program*> order;
  for (const Program& p : Programs()) order.push_back(&p);
  std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
  // The target's name is a DOS name: XTRACT takes it as "OUT\" on drive C:.
  const std::string target = Root + "/OUT";
  for (const Program* p : order) {
    if (!names.empty() && !p->takesNames) continue;
    const std::string peak = Root + "/peak";
    if (names.empty()) {
      Record(label + " list|" + p->name, bench_corpus::TimeRun(Expand(p->list, archive, target), Root, Root, 0, peak));
    }
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<std::string> argv =
        Expand(p->extract, archive, std::string(p->name) == "XTRACT" ? "OUT\\" : target, names);
    const std::string what = label + (names.empty() ? " extract|" : " 10 named|") + p->name;
    Record(what, bench_corpus::TimeRun(argv, Root, Root, 0, peak));
    Corpus got = Count(target);
    const bool whole = names.empty();
    if ((whole && (got.files != expected.files || got.bytes != expected.bytes)) ||
        (!whole && got.files != names.size())) {
      Failures.push_back(what + ": " + std::to_string(got.files) + " files of " + std::to_string(got.bytes) + " bytes");
    }
  }
  fs::remove_all(target);
}

void Report() {
  std::printf("\n%-28s %10s %10s %10s %7s %9s %9s %7s  %s\n", "case", "XTRACT s", "bsdtar s", "tar s", "ratio",
              "XTRACT MB", "bsdtar MB", "ratio", "goals: time <= 1.1, memory <= 2 of bsdtar's");
  std::vector<std::string> cases;
  for (const auto& [key, sample] : Samples) {
    std::string c = key.substr(0, key.find('|'));
    if (std::find(cases.begin(), cases.end(), c) == cases.end()) cases.push_back(c);
  }
  for (const std::string& c : cases) {
    auto med = [&](const char* p) {
      auto it = Samples.find(c + "|" + p);
      return it == Samples.end() ? 0.0 : bench_corpus::Median(it->second.seconds);
    };
    auto peak = [&](const char* p) {
      auto it = Samples.find(c + "|" + p);
      return it == Samples.end() ? 0.0 : it->second.peakKb / 1024.0;
    };
    const double ours = med("XTRACT"), bsd = med("bsdtar"), gnu = med("tar");
    const double time = bsd > 0 ? ours / bsd : 0, memory = peak("bsdtar") > 0 ? peak("XTRACT") / peak("bsdtar") : 0;
    char gnuText[16] = "-";
    if (gnu > 0) std::snprintf(gnuText, sizeof gnuText, "%.3f", gnu);
    std::printf("%-28s %10.3f %10.3f %10s %7.2f %9.1f %9.1f %7.2f  time %s, memory %s\n", c.c_str(), ours, bsd, gnuText,
                time, peak("XTRACT"), peak("bsdtar"), memory, time <= 1.1 ? "met" : "NOT met",
                memory <= 2.0 ? "met" : "NOT met");
  }
  for (const std::string& f : Failures) std::printf("FAILED: %s\n", f.c_str());
}

}  // namespace

int main() {
  const char* runsText = std::getenv("KSTR_BENCH_RUNS");
  const int rounds = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 3;
  const char* largeText = std::getenv("KSTR_BENCH_LARGE_MB");
  const uint64_t largeMb = largeText != nullptr ? std::max(1, std::atoi(largeText)) : 256;
  const std::string only = std::getenv("KSTR_BENCH_ONLY") != nullptr ? std::getenv("KSTR_BENCH_ONLY") : "";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kstr-other-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  Root = pattern;
  for (const char* tool : {"/usr/bin/bsdtar", "/usr/bin/tar", "/usr/bin/xz", "/usr/bin/gzip"}) {
    if (access(tool, X_OK) != 0) {
      std::printf("%s is not installed\n", tool);
      return 1;
    }
  }
  struct Made {
    std::string label, archive;
    Corpus corpus;
    std::vector<std::string> named;
  };
  std::vector<Made> cases;
  if (only.empty() || only == "SMALL") {
    std::printf("Making 20,000 small files ...\n");
    Corpus small = MakeSmall(Root + "/small");
    bool ok = Shell("cd '" + Root + "/small' && tar czf ../small.tgz . && tar -I 'xz -T0 -6' -cf ../small.txz .");
    if (!ok) return 1;
    cases.push_back({"small .tar.gz", "small.tgz", small, {}});
    cases.push_back({"small .tar.xz", "small.txz", small, {}});
  }
  if (only.empty() || only == "LARGE") {
    std::printf("Making a member of %llu MB ...\n", static_cast<unsigned long long>(largeMb));
    Corpus large = MakeLarge(Root + "/large", largeMb << 20);
    bool ok = Shell(
        "cd '" + Root +
        "/large' && tar cf - big.txt tail | gzip -6 > ../large.tgz && tar cf - big.txt tail | xz -T0 -3 > ../large.txz");
    if (!ok) return 1;
    fs::remove_all(Root + "/large");
    const std::string size = std::to_string(largeMb) + " MB";
    cases.push_back({"large .tar.gz " + size, "large.tgz", large, {}});
    cases.push_back({"large .tar.xz " + size, "large.txz", large, {}});
    std::vector<std::string> named;
    for (int f = 10; f < 20; ++f) named.push_back("tail/t" + std::to_string(f) + ".txt");
    cases.push_back({"large .tar.gz " + size, "large.tgz", large, named});
  }
  fs::remove_all(Root + "/small");
  for (int round = 0; round < rounds; ++round) {
    std::printf("Round %d of %d\n", round + 1, rounds);
    std::fflush(stdout);
    for (const Made& c : cases) RunCase(c.label, Root + "/" + c.archive, c.corpus, round, c.named);
  }
  Report();
  fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}
