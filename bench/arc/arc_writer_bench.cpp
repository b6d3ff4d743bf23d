// Our writer and Debian's arc make an archive of the same files with the same choice of
// methods (store, pack, squeeze, crunch: arc's default). Counters give the archive size.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "arc_archive.h"

namespace {

// Times two ways of archiving the same four generated files: the arc library called in this
// process, and /usr/bin/arc as a child process. The corpus is made on the first call of TheCorpus,
// shared by both benchmarks, and deleted with its folder at program exit. Each iteration removes
// the old archive and writes a new one beside the input files, and the size of the last one
// becomes a counter.
struct Corpus {
  std::string dir;
  std::vector<std::string> names;
  Corpus() {
    dir = (std::filesystem::temp_directory_path() / ("arcbench." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    std::mt19937 random(42);
    auto write = [&](const std::string& name, const std::string& data) {
      std::ofstream(dir + "/" + name, std::ios::binary) << data;
      names.push_back(name);
    };
    const char* words[] = {"archive ", "member ", "the ", "of ", "header ", "\r\n", "DOS ", "1989 "};
    std::string text;
    while (text.size() < 3000000) text += words[random() % 8];
    write("text.txt", text);
    std::string binary;
    // The factor cycles through 0, 1 and 2, so each group of three bytes holds a zero, a value up
    // to 63 and an even value up to 126.
    for (int i = 0; i < 1000000; ++i) binary += static_cast<char>(random() % 64 * (i % 3));
    write("tables.dat", binary);
    std::string noise;
    for (int i = 0; i < 1000000; ++i) noise += static_cast<char>(random());
    write("noise.bin", noise);
    std::string source;
    // The number repeats every 97 lines, so the text is highly regular.
    for (int i = 0; i < 40000; ++i)
      source += "    for (int i = 0; i < " + std::to_string(i % 97) + "; ++i) total += x[i];\n";
    write("source.c", source);
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void BM_EngineWriter(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::string archive = c.dir + "/ours.arc";
  for (auto _ : state) {
    std::filesystem::remove(archive);
    // The plan is rebuilt in each iteration, so planning counts as part of the measured time.
    arc::ArcWritePlan plan;
    plan.Methods = arc::kClassicMethods;
    for (const std::string& name : c.names) {
      arc::ArcWriteEntry e;
      e.HostPath = c.dir + "/" + name;
      e.Name = name;
      arc::PlanAddFile(plan, e);
    }
    if (arc::CommitArcWrite(plan, nullptr, archive) != arc::ArcError::None) state.SkipWithError("write failed");
  }
  state.counters["archive_bytes"] = static_cast<double>(FileSize(archive));
}
BENCHMARK(BM_EngineWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DebianArc(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::string archive = c.dir + "/theirs.arc";
  if (access("/usr/bin/arc", X_OK) != 0) {
    state.SkipWithError("/usr/bin/arc not installed");
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove(archive);
    pid_t pid = fork();
    if (pid == 0) {
      // The names and the archive are relative to this folder.
      if (chdir(c.dir.c_str()) != 0) _exit(126);
      std::vector<char*> argv = {const_cast<char*>("arc"), const_cast<char*>("aw"), const_cast<char*>("theirs.arc")};
      // execv takes pointers to writable characters; these point into the corpus names, which stay
      // alive until the call.
      for (std::string& name : c.names) argv.push_back(name.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      execv("/usr/bin/arc", argv.data());
      // _exit skips the static destructors; a normal exit in the child would run ~Corpus and
      // delete the folder that the parent still uses.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Catches death by a signal as well as the codes 126 and 127 for a failed chdir or execv.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("arc failed");
  }
  state.counters["archive_bytes"] = static_cast<double>(FileSize(archive));
}
// Real time again, since the archiving runs in the child.
BENCHMARK(BM_DebianArc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
