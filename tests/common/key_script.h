// The scripted keyboard's later steps: each time the program waits for a key and none is
// queued, the next step runs (it may look at the screen, check and queue more keys); with
// none left the program gets Esc. Install RunNextStage as the exhausted-keys hook.
#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace kstr_test {

inline std::deque<std::function<void()>>& Stages() {
  static std::deque<std::function<void()>> stages;
  return stages;
}

inline void RunNextStage() {
  if (Stages().empty()) return;
  std::function<void()> step = std::move(Stages().front());
  Stages().pop_front();
  step();
}

}  // namespace kstr_test
