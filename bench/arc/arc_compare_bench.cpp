// ARC.COM against Debian's arc, both run as processes on the same generated corpus (about
// 40 MB of text and binary files of many kinds and sizes): adding every file to a new archive,
// and extracting every member of one archive (the one Debian's arc made, so both read the same
// bytes). After the runs it prints the median time ratios (ARC.COM / arc) and the size ratio of
// the two archives. Each repetition is one process run; the processors are whatever the bench
// may use, so compare e.g.
//   arc_compare_bench
//   taskset -c 0,1 arc_compare_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/run_quietly.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::RunQuietly;

// Builds one seeded corpus in a temporary folder, times child processes that work on it, and ends
// with ratios of medians. main creates the corpus before the benchmarks run, and they reach it
// through TheCorpus. The add benchmarks leave their archives in the corpus root and the sizes in
// gArchiveBytes; both extract benchmarks then read THEIRS.ARC, which is why the Debian add is
// registered before them. RatioReporter picks the medians out of the reports as they pass, and
// main prints the ratios from those and from gArchiveBytes.
constexpr const char* kDebianArc = "/usr/bin/arc";
// A lower bound, 41,943,040 bytes: the corpus stops growing after the file that reaches it, so it
// can run over by up to one file.
constexpr size_t kCorpusBytes = 40u << 20;
constexpr int kRepetitions = 7;

// Text and binary of the kinds an ARC user packed: prose, program source, number tables,
// record files, machine code, bitmaps with flat areas, and already-compressed noise.
class CorpusMaker {
 public:
  // The words, the file contents and the corpus's choice of kinds and sizes all draw on this one
  // generator, so an added or removed draw changes everything made after it.
  explicit CorpusMaker(uint32_t seed) : random_(seed) {
    const char* syllables[] = {"ar",  "chi", "ve",   "mem", "ber", "dos",  "file", "ta",    "ble", "con",
                               "fig", "sys", "tem",  "da",  "ta",  "in",   "dex",  "print", "er",  "lo",
                               "ad",  "re",  "cord", "pa",  "ge",  "disk", "dri",  "ve",    "com", "mand"};
    for (int i = 0; i < 3000; ++i) {
      std::string word;
      for (int n = 1 + Below(3); n > 0; --n) word += syllables[Below(std::size(syllables))];
      vocabulary_.push_back(word);
    }
  }

  // Cubing the draw favours the front of the vocabulary: 0.5 becomes 0.125, index 375 of 3000, so
  // about half of the words come from the first eighth.
  std::string Prose(size_t size) {
    std::string text;
    std::string line;
    while (text.size() < size) {
      // Zipf-like: low indexes far more often.
      size_t at = static_cast<size_t>(std::pow(Unit(), 3.0) * vocabulary_.size());
      // The clamp covers a draw that rounds up to 1.0, which would index one past the end.
      std::string word = vocabulary_[std::min(at, vocabulary_.size() - 1)];
      if (line.empty() && !word.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      line += word;
      line += Below(12) == 0 ? ". " : " ";
      // The limit is drawn anew after each word, so lines end at uneven lengths above 60
      // characters.
      if (line.size() > 60 + Below(15)) {
        text += line + "\r\n";
        line.clear();
      }
    }
    // The loop runs past the target and the surplus is cut, so the size is exact but the text may
    // stop in mid-word or mid-line.
    text.resize(size);
    return text;
  }

  std::string Source(size_t size) {
    const char* keywords[] = {"if",     "for",  "while",  "return", "int",      "char",
                              "static", "void", "struct", "else",   "unsigned", "long"};
    std::string text;
    int depth = 0;
    while (text.size() < size) {
      std::string line(static_cast<size_t>(depth) * 4, ' ');
      line += keywords[Below(std::size(keywords))];
      // Names come from the first 200 words only, so identifiers recur as they do in real source.
      line += " " + vocabulary_[Below(200)] + "_" + vocabulary_[Below(200)];
      line += Below(3) == 0 ? " = " + std::to_string(Below(1000)) + ";" : "(x, " + std::to_string(Below(64)) + ");";
      if (Below(6) == 0 && depth < 6) {
        line += " {";
        ++depth;
      } else if (Below(5) == 0 && depth > 0) {
        // The depth drops before the brace is written, so the brace lines up with the line that
        // opened the block: at depth 2 the statement is indented by 8 spaces and its closing brace
        // by 4.
        --depth;
        line += "\r\n" + std::string(static_cast<size_t>(depth) * 4, ' ') + "}";
      }
      text += line + "\r\n";
    }
    text.resize(size);
    return text;
  }

  std::string Table(size_t size) {
    std::string text;
    for (long row = 1; text.size() < size; ++row) {
      text += std::to_string(row);
      for (int col = 0; col < 6; ++col) {
        text += ',';
        // Columns 0 to 2 stay below 100 and columns 3 to 5 below 100000; column 4 also gets a
        // fraction, which gives a row such as 1,42,7,99,53120,881.5,40017.
        text += std::to_string(Below(col < 3 ? 100 : 100000));
        if (col == 4) text += "." + std::to_string(Below(100));
      }
      text += "\r\n";
    }
    text.resize(size);
    return text;
  }

  std::string Records(size_t size) {
    std::string data;
    for (uint32_t id = 1; data.size() < size; ++id) {
      // Fixed 32-byte layout: number in bytes 0 to 3, small fields at 4, 6 and 7, name from 12.
      // Bytes not assigned stay zero and give the runs that record files have.
      uint8_t record[32] = {};
      // Low byte first: id 300 is stored as 2C 01 00 00.
      for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(id >> (8 * i));
      record[4] = static_cast<uint8_t>(Below(8));
      record[6] = static_cast<uint8_t>(Below(256));
      record[7] = static_cast<uint8_t>(Below(4));
      const std::string& name = vocabulary_[Below(400)];
      // At most 16 bytes are copied, so the name ends by byte 27 and cannot overrun the record.
      std::copy_n(name.begin(), std::min<size_t>(name.size(), 16), record + 12);
      data.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    data.resize(size);
    return data;
  }

  std::string MachineCode(size_t size) {
    // The 300 sequences of 1 to 4 bytes are made on the first call and kept, so all the program
    // files share one set of instructions.
    if (opcodes_.empty())
      for (int i = 0; i < 300; ++i) {
        std::string op;
        for (int n = 1 + Below(4); n > 0; --n) op += static_cast<char>(Below(256));
        opcodes_.push_back(op);
      }
    std::string data;
    while (data.size() < size) {
      // Squaring skews the choice more mildly than in Prose: a draw of 0.5 gives index 75 of 300.
      size_t at = static_cast<size_t>(std::pow(Unit(), 2.0) * opcodes_.size());
      data += opcodes_[std::min(at, opcodes_.size() - 1)];
      if (Below(4) == 0) data += static_cast<char>(Below(256));  // an immediate
      if (Below(400) == 0) data.append(16 + Below(200), '\0');   // padding
    }
    data.resize(size);
    return data;
  }

  std::string Bitmap(size_t size) {
    std::string data;
    uint8_t colour = 0;
    while (data.size() < size) {
      // The colour is kept two times out of three, so neighbouring runs often join into longer
      // flat areas.
      if (Below(3) == 0) colour = static_cast<uint8_t>(Below(16));
      // Half of the runs are 1 to 6 bytes long, the others 20 to 319.
      size_t run = Below(2) ? 1 + Below(6) : 20 + Below(300);
      if (Below(5) == 0)
        for (size_t i = 0; i < run; ++i) data += static_cast<char>((colour + i) & 0xFF);
      else
        data.append(run, static_cast<char>(colour));
    }
    data.resize(size);
    return data;
  }

  std::string Noise(size_t size) {
    std::string data(size, '\0');
    // Takes one draw per byte and keeps its low 8 bits, which leaves a packer next to nothing to
    // gain.
    for (char& c : data) c = static_cast<char>(random_());
    return data;
  }

  // Gives 0 to n - 1; n must not be zero, because it is the divisor.
  size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }
  double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

 private:
  std::mt19937 random_;
  std::vector<std::string> vocabulary_;
  std::vector<std::string> opcodes_;
};

struct Corpus {
  fs::path root;  // drive C: WORK holds the files; the archives go in the root
  // Bare names without a folder, in order of creation; Debian's arc gets them as arguments and so
  // must run in WORK.
  std::vector<std::string> names;
  uint64_t bytes = 0;

  Corpus() {
    // In memory where there is a tmpfs, so that disk write-back (the same for both tools but
    // at random moments) does not swamp the figures.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps benches that run at the same time out of each other's folders.
    root = base / ("arccompare." + std::to_string(getpid()));
    fs::create_directories(root / "WORK");
    // The fixed seed repeats the corpus from run to run, so that archive sizes can be compared.
    CorpusMaker maker(1989);
    struct Kind {
      const char* Prefix;
      const char* Extension;
      std::string (CorpusMaker::*Make)(size_t);
    };
    const Kind kinds[] = {
        {"DOC", "TXT", &CorpusMaker::Prose},       {"SRC", "C", &CorpusMaker::Source},
        {"TAB", "CSV", &CorpusMaker::Table},       {"REC", "DAT", &CorpusMaker::Records},
        {"PRG", "EXE", &CorpusMaker::MachineCode}, {"PIC", "BMP", &CorpusMaker::Bitmap},
        {"PAK", "ZIP", &CorpusMaker::Noise},
    };
    // The size below is 2048 * 1024^u: u = 0 gives 2 KB, 0.5 gives 64 KB and values near 1
    // approach 2 MB. The serial runs on across the kinds, so no name occurs twice.
    for (int serial = 1; bytes < kCorpusBytes; ++serial) {
      const Kind& kind = kinds[maker.Below(std::size(kinds))];
      // Sizes spread evenly on a log scale from 2 KB to 2 MB.
      size_t size = static_cast<size_t>(2048.0 * std::pow(1024.0, maker.Unit()));
      char name[16];
      // Three letters, four digits and an extension keep within the DOS 8.3 form.
      std::snprintf(name, sizeof name, "%s%04d.%s", kind.Prefix, serial, kind.Extension);
      std::string data = (maker.*kind.Make)(size);
      // The temporary stream closes at the end of this statement, so the file is complete before a
      // child process reads it.
      std::ofstream(root / "WORK" / name, std::ios::binary) << data;
      names.push_back(name);
      bytes += data.size();
    }
  }
  ~Corpus() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Corpus& TheCorpus() {
  // Built on the first call and destroyed after main returns, so the archives and extracted files
  // last through all the benchmarks.
  static Corpus corpus;
  return corpus;
}

std::string ArcCom() { return std::string(KSTR_DOS_DIR) + "/ARC.COM"; }

bool RunArcCom(const Corpus& c, const std::string& commandLine, const fs::path& folder) {
  return RunQuietly(
      ArcCom(), {}, folder,
      {"KSTRDRIVES=C=" + c.root.string(), "KSTRDOSDIRS=C:\\WORK", "KSTRDOSDRIVE=C", "KSTRCMDLINE=" + commandLine});
}

uint64_t FileSize(const fs::path& path) {
  std::error_code error;
  uint64_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// A file that cannot be opened reads as an empty string. FilesDiffering relies on this: corpus
// files hold at least 2048 bytes, so a missing one counts as different.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many corpus files did not come out byte for byte (names as either tool writes them).
size_t FilesDiffering(const Corpus& c, const fs::path& folder) {
  size_t differing = 0;
  for (const std::string& name : c.names) {
    fs::path got = folder / name;
    // Host file names are case-sensitive, so a name not found in capitals is tried in lower case.
    if (!fs::exists(got)) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      got = folder / lower;
    }
    if (ReadAll(got) != ReadAll(c.root / "WORK" / name)) ++differing;
  }
  return differing;
}

bool HaveTools(benchmark::State& state) {
  if (access(kDebianArc, X_OK) != 0) {
    state.SkipWithError("Debian's arc is not installed");
    return false;
  }
  if (access(ArcCom().c_str(), X_OK) != 0) {
    state.SkipWithError("ARC.COM is not built");
    return false;
  }
  return true;
}

// Written by the add benchmarks under the keys that main looks up; each repetition overwrites the
// last.
std::map<std::string, uint64_t> gArchiveBytes;

void BM_AddArcCom(benchmark::State& state) {
  if (!HaveTools(state)) return;
  Corpus& c = TheCorpus();
  fs::path archive = c.root / "OURS.ARC";
  for (auto _ : state) {
    state.PauseTiming();
    // An old archive would turn the run into an update of existing members; it is removed with the
    // clock stopped.
    fs::remove(archive);
    state.ResumeTiming();
    if (!RunArcCom(c, "a ..\\OURS.ARC *.*", c.root / "WORK")) state.SkipWithError("ARC.COM failed");
  }
  // The archive must be one Debian's arc reads back whole.
  if (!RunQuietly(kDebianArc, {"t", archive.string()}, c.root))
    state.SkipWithError("Debian's arc finds the archive damaged");
  gArchiveBytes["ARC.COM"] = FileSize(archive);
  state.counters["archive_bytes"] = static_cast<double>(FileSize(archive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

void BM_AddDebianArc(benchmark::State& state) {
  if (!HaveTools(state)) return;
  Corpus& c = TheCorpus();
  fs::path archive = c.root / "THEIRS.ARC";
  std::vector<std::string> args{"a", archive.string()};
  // No shell expands wildcards here, so each name is passed; ARC.COM gets *.* and expands it
  // itself.
  args.insert(args.end(), c.names.begin(), c.names.end());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(archive);
    state.ResumeTiming();
    if (!RunQuietly(kDebianArc, args, c.root / "WORK")) state.SkipWithError("arc failed");
  }
  gArchiveBytes["arc"] = FileSize(archive);
  state.counters["archive_bytes"] = static_cast<double>(FileSize(archive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

// Both extract THEIRS.ARC, made by BM_AddDebianArc (made here if that did not run).
bool SharedArchive(benchmark::State& state, Corpus& c) {
  fs::path archive = c.root / "THEIRS.ARC";
  // Callers come here before their timed loop, so making the archive does not count as extraction
  // time.
  if (fs::exists(archive)) return true;
  std::vector<std::string> args{"a", archive.string()};
  args.insert(args.end(), c.names.begin(), c.names.end());
  if (RunQuietly(kDebianArc, args, c.root / "WORK")) return true;
  state.SkipWithError("arc could not make the archive to extract");
  return false;
}

void BM_ExtractArcCom(benchmark::State& state) {
  if (!HaveTools(state)) return;
  Corpus& c = TheCorpus();
  if (!SharedArchive(state, c)) return;
  fs::path out = c.root / "OUTOURS";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    if (!RunArcCom(c, "x ..\\THEIRS.ARC ..\\OUTOURS\\", c.root / "WORK")) state.SkipWithError("ARC.COM failed");
  }
  // The comparison comes after the loop and so stays out of the measured time.
  if (FilesDiffering(c, out) != 0) state.SkipWithError("ARC.COM extracted different bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

void BM_ExtractDebianArc(benchmark::State& state) {
  if (!HaveTools(state)) return;
  Corpus& c = TheCorpus();
  if (!SharedArchive(state, c)) return;
  fs::path out = c.root / "OUTTHEIRS";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    // Debian's arc gets no target on its command line: it runs inside the output folder, with the
    // archive given by its full path.
    if (!RunQuietly(kDebianArc, {"x", (c.root / "THEIRS.ARC").string()}, out, {}, true))
      state.SkipWithError("arc failed");
  }
  // Not an error here: Debian's arc loses the last byte of some squeezed members it wrote
  // itself, which ARC.COM extracts whole.
  state.counters["files_differing"] = static_cast<double>(FilesDiffering(c, out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

// Real time is needed because the work happens in child processes, which this process's own CPU
// time leaves out. The repetitions supply the median aggregate that RatioReporter looks for.
#define KSTR_COMPARE(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepetitions)
KSTR_COMPARE(BM_AddArcCom);
KSTR_COMPARE(BM_AddDebianArc);
KSTR_COMPARE(BM_ExtractArcCom);
KSTR_COMPARE(BM_ExtractDebianArc);

// The console report, keeping each benchmark's median wall time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // function_name is the plain name without suffixes for iterations or repeats, so it matches the
  // keys given to PrintRatio. The time comes in the benchmark's own unit, milliseconds.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

unsigned Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors in the affinity mask, so taskset -c 0,1 gives 2; 0 means that the mask
  // could not be read.
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 0;
}

void PrintRatio(const RatioReporter& r, const char* what, const char* ours, const char* theirs) {
  auto a = r.medians.find(ours), b = r.medians.find(theirs);
  // Prints nothing when either side has no median, as when a filter leaves one benchmark out.
  if (a == r.medians.end() || b == r.medians.end() || b->second <= 0) return;
  std::printf("%s: median time ARC.COM %.0f ms, arc %.0f ms, ratio %.3f\n", what, a->second, b->second,
              a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the library's own flags by now; a leftover argument ends the run before
  // the corpus is built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Corpus& c = TheCorpus();
  // Context has to be added before the run, because the reporter prints it ahead of the first
  // result.
  benchmark::AddCustomContext("processors", std::to_string(Processors()));
  benchmark::AddCustomContext("corpus",
                              std::to_string(c.names.size()) + " files, " + std::to_string(c.bytes) + " bytes");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nprocessors: %u, corpus: %zu files, %llu bytes\n", Processors(), c.names.size(),
              static_cast<unsigned long long>(c.bytes));
  PrintRatio(reporter, "add", "BM_AddArcCom", "BM_AddDebianArc");
  PrintRatio(reporter, "extract", "BM_ExtractArcCom", "BM_ExtractDebianArc");
  auto ours = gArchiveBytes.find("ARC.COM"), theirs = gArchiveBytes.find("arc");
  // Both sizes are needed, and a zero from FileSize must not become the divisor.
  if (ours != gArchiveBytes.end() && theirs != gArchiveBytes.end() && theirs->second > 0) {
    const double ratio = static_cast<double>(ours->second) / static_cast<double>(theirs->second);
    std::printf("archive size: ARC.COM %llu bytes, arc %llu bytes, ratio %.4f, goal <=1.00 %s\n",
                static_cast<unsigned long long>(ours->second), static_cast<unsigned long long>(theirs->second), ratio,
                ratio <= 1.0 ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
