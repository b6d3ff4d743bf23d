// Cost of showing the screen on a terminal: a full 80 x 25 repaint, the change one key makes
// in a panel (the cursor bar moved down one line), and one move in a pop-up menu read from the
// terminal's own key bytes. The terminal presenter writes into a pseudo-terminal whose other end
// a thread drains and counts.
//
//   bench/screen_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <clocale>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "platform/heap.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"
#include "ui/menus.h"

namespace {

struct PtySink {
  int Master = -1, Slave = -1;
  std::atomic<std::uint64_t> Bytes{0};
  std::atomic<bool> Stop{false};
  std::thread Reader;

  bool Open(const char* term) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) return false;
    Reader = std::thread([this] {
      char buf[65536];
      while (!Stop) {
        ssize_t n = read(Master, buf, sizeof buf);
        if (n <= 0) break;
        Bytes += static_cast<std::uint64_t>(n);
      }
    });
    auto presenter = MakeTerminalPresenter(Slave, Slave, term);
    if (!presenter) return false;
    InstallPresenter(std::move(presenter));
    HeapInit();
    InitScreen();
    UpdateScreen();
    return true;
  }
  void Close() {
    ShutdownScreen();
    Stop = true;
    close(Slave);
    close(Master);
    if (Reader.joinable()) Reader.join();
  }
  // Bytes so far, once the terminal side has drained.
  std::uint64_t Settled() {
    int pending = 0;
    for (int i = 0; i < 1000; ++i) {
      if (ioctl(Master, FIONREAD, &pending) != 0 || pending == 0) break;
      std::this_thread::yield();
    }
    return Bytes;
  }
};

void FillScreen(char base, std::uint8_t attr) {
  std::string row(80, ' ');
  for (int r = 1; r <= 25; ++r) {
    for (int c = 0; c < 80; ++c) row[c] = static_cast<char>(base + (r + c) % 26);
    PutText(row, static_cast<std::uint8_t>(r), 1, static_cast<std::uint8_t>(attr + r % 3));
  }
}

void BM_FullRepaint(benchmark::State& state, const char* term) {
  PtySink sink;
  if (!sink.Open(term)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::uint64_t start = sink.Settled();
  bool flip = false;
  for (auto _ : state) {
    FillScreen(flip ? 'a' : 'A', flip ? 0x17 : 0x4E);  // every cell changes
    flip = !flip;
    UpdateScreen();
  }
  state.counters["bytes_per_repaint"] =
      benchmark::Counter(static_cast<double>(sink.Settled() - start), benchmark::Counter::kAvgIterations);
  sink.Close();
}

// A file panel: 15 lines of 34 cells in a frame; each key moves the bar one line down.
void BM_CursorBarPerKey(benchmark::State& state, const char* term) {
  PtySink sink;
  if (!sink.Open(term)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  CurrentAttr = 0x17;
  ClearWindow();
  DrawFrame(2, 3, 38, 19, 0x1F, 0x1E, " C:\\WORK ");
  auto line = [](int i) { return std::string("FILE") + std::to_string(1000 + i) + ".ZIP   12,345 01-02-93"; };
  for (int i = 0; i < 15; ++i)
    PutText(line(i) + std::string(34 - line(i).size(), ' '), static_cast<std::uint8_t>(4 + i), 3, 0x17);
  UseNoCursor();
  UpdateScreen();
  std::uint64_t start = sink.Settled();
  int bar = 0;
  for (auto _ : state) {
    std::string old = line(bar);
    PutText(old + std::string(34 - old.size(), ' '), static_cast<std::uint8_t>(4 + bar), 3, 0x17);
    bar = (bar + 1) % 15;
    std::string now = line(bar);
    PutText(now + std::string(34 - now.size(), ' '), static_cast<std::uint8_t>(4 + bar), 3, 0x70);
    UpdateScreen();
  }
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(sink.Settled() - start), benchmark::Counter::kAvgIterations);
  sink.Close();
}

// A vertical menu of eight items read from the terminal's own key bytes. A typist thread sends
// one Down key at a time and waits until its redraw has reached the terminal, so each key is
// shown on its own; the figures are per key, with the menu's opening shared out over 32 keys.
void BM_MenuMovePerKey(benchmark::State& state, const char* term) {
  PtySink sink;
  if (!sink.Open(term)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  InitMenus();
  PopupMenu* menu = NewMenu(MakeKeySet({}), nullptr);
  MenuColours colours{0x1F, 0x1E, 0x17, 0x71, 0x1C, 0x70};
  AddMenuBox(28, 7, 1, MenuVertical, DefaultFrameSet, colours, " Options ");
  for (int i = 1; i <= 8; ++i)
    AddMenuItem(" Item number " + std::to_string(i) + "  ", static_cast<std::uint8_t>(i), 2, 100 + i,
                "Help line of item " + std::to_string(i) + ".");
  EndMenuBox();
  if (MenuFailed()) {
    state.SkipWithError("menu not built");
    sink.Close();
    return;
  }
  constexpr int Keys = 32;
  std::uint64_t start = sink.Settled();
  for (auto _ : state) {
    std::thread typist([&sink] {
      for (int i = 0; i <= Keys; ++i) {
        std::uint64_t before = sink.Bytes;
        const char* key = i < Keys ? "\x1b[B" : "\x1b";
        if (write(sink.Master, key, std::char_traits<char>::length(key)) < 0) return;
        // The menu shows the move before it waits for the next key.
        for (int spin = 0; spin < 200000 && sink.Bytes == before; ++spin) std::this_thread::yield();
      }
    });
    ResetMenu(menu);
    std::uint8_t code = 0;
    RunMenu(menu, code);
    EraseMenu(menu, true);
    typist.join();
  }
  state.SetItemsProcessed(state.iterations() * Keys);
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(sink.Settled() - start) / Keys, benchmark::Counter::kAvgIterations);
  DisposeMenu(menu);
  sink.Close();
}

BENCHMARK_CAPTURE(BM_FullRepaint, xterm_256color, "xterm-256color")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRepaint, screen_8_colours, "screen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CursorBarPerKey, xterm_256color, "xterm-256color")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CursorBarPerKey, screen_8_colours, "screen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuMovePerKey, xterm_256color, "xterm-256color")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
