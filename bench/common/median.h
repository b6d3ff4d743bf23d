// The median of a benchmark's samples (0 for none): the figure quoted from noisy shared machines.
#pragma once

#include <algorithm>
#include <vector>

namespace bench_corpus {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench_corpus
