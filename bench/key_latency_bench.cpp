// Key-to-screen latency in a real terminal: the program runs in a private tmux server over a
// folder of 200 files, the cursor is moved Down and Up again with send-keys through one tmux
// control-mode client (no process started per key), and the time from sending a key to the
// first bytes the program writes for it (tmux's pipe-pane into a FIFO) is taken for each key. Midnight Commander runs the same way side by side where it is installed;
// without it that comparison is skipped and the program's own figures stay.
//
//   bench/key_latency_bench            (KSTR_LAUNCHER=other/build/kestrelon measures another build)
//
// The counters give the median and the 90th percentile in milliseconds; the last line prints
// the ratio of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Pane {
 public:
  Pane(const std::string& name, const std::string& command, const fs::path& dir)
      : socket_("kstr-latency-" + name + "-" + std::to_string(getpid())), fifo_(dir / ("pane-" + name)) {
    mkfifo(fifo_.c_str(), 0600);
    Tmux("new-session -d -s b -x 80 -y 25 " + Quoted("cd " + Quoted(dir.string()) + " && " + command));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // started and drawn
    fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    Tmux("pipe-pane -O -t b " + Quoted("cat > " + Quoted(fifo_.string())));
    control_ = popen(("tmux -L " + socket_ + " -f /dev/null -C attach -t b >/dev/null 2>&1").c_str(), "w");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Drain(100);
  }
  ~Pane() {
    if (control_ != nullptr) {
      std::fputs("detach-client\n", control_);
      pclose(control_);
    }
    Tmux("kill-server");
    if (fd_ >= 0) close(fd_);
    fs::remove(fifo_);
  }

  // Milliseconds from sending the key to the first byte written for it; -1 when none came.
  double Key(const char* key) {
    if (control_ == nullptr) return -1;
    Clock::time_point start = Clock::now();
    std::fprintf(control_, "send-keys -t b %s\n", key);
    std::fflush(control_);
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return -1;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Drain(15);  // the rest of this key's update
    return ms;
  }

 private:
  void Tmux(const std::string& args) {
    std::string command = "tmux -L " + socket_ + " -f /dev/null " + args + " >/dev/null 2>&1";
    int ignored = std::system(command.c_str());
    (void)ignored;
  }
  void Drain(int quietMs) {
    char buf[65536];
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, quietMs) > 0) {
      if (read(fd_, buf, sizeof buf) <= 0) break;
    }
  }

  std::string socket_;
  fs::path fifo_;
  int fd_ = -1;
  FILE* control_ = nullptr;
};

struct Folder {
  fs::path Root;
  Folder() {
    char tmpl[] = "/tmp/kstr-latency-XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root / "files");
    fs::create_directories(Root / "home");
    for (int i = 0; i < 200; ++i) std::ofstream(Root / "files" / ("file" + std::to_string(i) + ".txt")) << i;
  }
  ~Folder() { fs::remove_all(Root); }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() * 9 / 10];
}

double Medians[2] = {0, 0};

void Measure(benchmark::State& state, const std::string& name, const std::string& command, int slot) {
  Pane pane(name, command, TheFolder().Root / "files");
  std::vector<double> samples;
  bool down = true;
  for (auto _ : state) {
    double ms = pane.Key(down ? "Down" : "Up");
    down = !down;
    if (ms < 0) {
      state.SkipWithError("the program wrote nothing for a key");
      break;
    }
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = Median(samples);
  state.counters["p90_ms"] = Percentile90(samples);
  Medians[slot] = Median(samples);
}

void BM_KestrelonKeyLatency(benchmark::State& state) {
  const fs::path& root = TheFolder().Root;
  const char* launcher = std::getenv("KSTR_LAUNCHER");  // another build's, to compare
  std::string command = "env KSTRDRIVES=" + Quoted("C=" + root.string() + ";Z=/") +
                        " TERM=xterm-256color LANG=C.UTF-8 " + Quoted(launcher != nullptr ? launcher : KSTR_LAUNCHER) +
                        " " + Quoted("C:\\FILES") + " " + Quoted("C:\\FILES");
  Measure(state, "kestrelon", command, 0);
}
BENCHMARK(BM_KestrelonKeyLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MidnightCommanderKeyLatency(benchmark::State& state) {
  if (!Have("mc")) {
    state.SkipWithError("mc is not installed: the comparison is skipped");
    for (auto _ : state) break;
    return;
  }
  const fs::path& root = TheFolder().Root;
  std::string command =
      "env HOME=" + Quoted((root / "home").string()) + " TERM=xterm-256color LANG=C.UTF-8 mc -u --nomouse . .";
  Measure(state, "mc", command, 1);
}
BENCHMARK(BM_MidnightCommanderKeyLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Have("tmux")) {
    std::fprintf(stderr, "tmux is not installed: nothing to measure\n");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Medians[0] > 0 && Medians[1] > 0)
    std::printf("median key-to-screen latency: Kestrelon %.2f ms, mc %.2f ms, ratio %.2f\n", Medians[0], Medians[1],
                Medians[0] / Medians[1]);
  else if (Medians[0] > 0)
    std::printf("median key-to-screen latency: Kestrelon %.2f ms (mc not measured)\n", Medians[0]);
  return 0;
}
