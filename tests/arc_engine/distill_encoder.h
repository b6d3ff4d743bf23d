// A writer of PAK's distilled streams (method 11), which the engine only decodes: random
// bytes with copies planted at chosen distances, sent as literals and as matches of exactly
// those distances, so that every position code and every count of extra bits is used. The
// installed lsar then says whether the engine reads position codes as the format has them.
#pragma once

#include <array>
#include <random>

#include "arc_test_support.h"

namespace arctest {

struct DistilledSample {
  Bytes plain;
  Bytes coded;
};

inline DistilledSample DistillSample(size_t size, uint32_t seed) {
  constexpr int kSymbols = 315, kEntries = 2 * (kSymbols - 1), kWidth = 10;
  // A tree built pair by pair: entries (2j, 2j+1) are the children of pair j, the root pair is
  // the last one; a value of kEntries or more is the leaf of symbol value - kEntries.
  std::vector<int> tree;
  std::vector<int> level;
  for (int s = 0; s < kSymbols; ++s) level.push_back(kEntries + s);
  while (level.size() > 1) {
    std::vector<int> next;
    for (size_t i = 0; i + 1 < level.size(); i += 2) {
      next.push_back(static_cast<int>(tree.size()));
      tree.push_back(level[i]);
      tree.push_back(level[i + 1]);
    }
    if (level.size() % 2) next.push_back(level.back());
    level = next;
  }
  std::array<std::vector<int>, kSymbols> code;  // bits from the root down
  std::vector<std::pair<int, std::vector<int>>> stack = {{kEntries - 2, {}}};
  while (!stack.empty()) {
    auto [node, path] = stack.back();
    stack.pop_back();
    for (int bit = 0; bit < 2; ++bit) {
      std::vector<int> longer = path;
      longer.push_back(bit);
      int v = tree[node + bit];
      if (v >= kEntries)
        code[v - kEntries] = longer;
      else
        stack.push_back({v, longer});
    }
  }
  // The position code in stream order (see the decoder), rebuilt here from its rule.
  std::array<std::vector<int>, 64> position;
  auto set = [&](int value, std::vector<int> head, int tail, int tailBits) {
    for (int i = 0; i < tailBits; ++i) head.push_back((tail >> i) & 1);
    position[value] = head;
  };
  set(0, {0, 0, 0}, 0, 0);
  set(1, {0, 1, 0, 0}, 0, 0);
  set(2, {0, 0, 1, 0}, 0, 0);
  set(3, {0, 0, 1, 1}, 0, 0);
  const std::vector<int> five[] = {{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 1, 1}};
  for (int j = 0; j < 8; ++j) set(4 + j, five[j % 4], j / 4, 1);
  const std::vector<int> six[] = {{1, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}};
  for (int j = 0; j < 12; ++j) set(12 + j, six[j % 3], j / 3, 2);
  const std::vector<int> seven[] = {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 1}};
  for (int j = 0; j < 24; ++j) set(24 + j, seven[j % 3], j / 3, 3);
  for (int j = 0; j < 16; ++j) set(48 + j, {1, 1, 1, 1}, j, 4);

  DistilledSample out;
  Bytes& bytes = out.coded;
  uint32_t acc = 0;
  int used = 0;
  auto put = [&](uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      acc |= ((value >> i) & 1) << used;
      if (++used == 8) {
        bytes.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        used = 0;
      }
    }
  };
  auto putPath = [&](const std::vector<int>& path) {
    for (int bit : path) put(static_cast<uint32_t>(bit), 1);
  };
  put(kEntries, 16);
  put(kWidth, 8);
  for (int v : tree) put(static_cast<uint32_t>(v), kWidth);

  std::mt19937 random(seed);
  Bytes& plain = out.plain;
  int nextHigh = 0;
  while (plain.size() < size) {
    uint64_t p = plain.size();
    int k = 0;
    while (k < 7 && p >= (1u << (k + 6)) - 60) ++k;
    int high = nextHigh % 64;
    uint32_t extra = k ? random() % (1u << k) : 0;
    uint64_t distance = ((static_cast<uint64_t>(high) << k) | extra) + 1;
    // A planted copy, cycling through every high value, from inside what was written: lsar
    // fills the window before the start differently (it fails the real sample that does).
    if (random() % 4 == 0 && distance <= p) {
      ++nextHigh;
      int length = 3 + static_cast<int>(random() % 58);
      putPath(code[254 + length]);
      putPath(position[high]);
      put(extra, k);
      for (int i = 0; i < length; ++i) plain.push_back(plain[plain.size() - distance]);
      continue;
    }
    uint8_t literal = static_cast<uint8_t>(random());
    putPath(code[literal]);
    plain.push_back(literal);
  }
  putPath(code[256]);
  if (used) bytes.push_back(static_cast<uint8_t>(acc));
  return out;
}

}  // namespace arctest
