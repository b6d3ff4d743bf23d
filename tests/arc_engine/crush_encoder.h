// An encoder for PAK's crushing (method 10), which the engine only decodes. It runs the
// decoder's table, usage counts and coding modes in step, so every symbol it sends is one the
// decoder reads the same way; the installed lsar then tells whether both follow the format.
#pragma once

#include <array>
#include <map>

#include "arc_test_support.h"

namespace arctest {

inline Bytes CrushEncode(const Bytes& plain) {
  constexpr int kSlots = 8192, kFirst = 257, kRing = 500, kUniform = 375;
  Bytes input = Encode(arc::MethodPacked, plain);  // RLE90 first: decoding undoes it last
  std::array<uint16_t, kSlots> pred{};
  std::array<uint8_t, kSlots> follower{}, usage{};
  std::array<bool, kSlots> used{};
  std::map<std::pair<int, int>, int> find;  // (prefix code, byte) -> slot
  int nextFree = kFirst, sweepAt = kSlots - 1;
  std::array<bool, kRing> ring{};
  int ringAt = 0, strings = 0;
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      bits |= ((value >> i) & 1) << count;
      if (++count == 8) {
        out.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  auto widthFor = [&](bool uniform) {
    int n = 1;
    while ((uniform ? (1 << n) - 256 : (1 << n)) <= nextFree - kFirst) ++n;
    return n;
  };
  auto target = [&]() {
    if (nextFree < kSlots) return nextFree;
    int at = sweepAt, best = -1;
    for (int step = 0; step < kSlots - kFirst; ++step) {
      at = at + 1 < kSlots ? at + 1 : kFirst;
      if (usage[at] > 0) --usage[at];
      if (best < 0 || usage[at] < usage[best]) best = at;
      if (usage[at] == 0) {
        sweepAt = at;
        break;
      }
    }
    return best;
  };
  auto firstByte = [&](int code) {
    while (code >= kFirst) code = pred[code];
    return code;
  };
  auto length = [&](int code) {
    int n = 1;
    while (code >= kFirst) {
      code = pred[code];
      ++n;
    }
    return n;
  };
  auto send = [&](int symbol) {
    bool uniform = strings >= kUniform;
    int width = widthFor(uniform);
    if (uniform)
      put(symbol < 256 ? symbol ^ 0xFF : symbol, width);
    else if (symbol < 256)
      put(0, 1), put(symbol, 8);
    else
      put(1, 1), put(symbol - 256, width);
    bool isString = symbol >= kFirst;
    strings += static_cast<int>(isString) - static_cast<int>(ring[ringAt]);
    ring[ringAt] = isString;
    ringAt = (ringAt + 1) % kRing;
  };
  size_t at = 0;
  int prev = -1;
  while (at < input.size()) {
    // While slots are free the next entry's slot is known, and its old (empty) string is not
    // sendable; with the table full the slot is chosen after this symbol.
    int slot = prev >= 0 && nextFree < kSlots ? nextFree : -1;
    int symbol = input[at];
    size_t matched = 1;
    for (int code = symbol; at + matched < input.size();) {
      auto it = find.find({code, input[at + matched]});
      if (it == find.end()) break;
      code = it->second;
      ++matched;
      if (code != slot)
        symbol = code;
      else
        break;
    }
    matched = static_cast<size_t>(length(symbol));
    // The string being made, previous string and its first byte, when that reaches further.
    if (slot >= 0) {
      size_t prevLength = static_cast<size_t>(length(prev));
      Bytes made;
      for (int code = prev; code >= kFirst; code = pred[code]) made.insert(made.begin(), follower[code]);
      made.insert(made.begin(), static_cast<uint8_t>(firstByte(prev)));
      made.push_back(static_cast<uint8_t>(firstByte(prev)));
      if (made.size() == prevLength + 1 && made.size() > matched && at + made.size() <= input.size() &&
          std::equal(made.begin(), made.end(), input.begin() + static_cast<long>(at))) {
        symbol = slot;
        matched = made.size();
      }
    }
    send(symbol);
    int first = input[at];
    bool madeNow = slot >= 0 && symbol == slot;
    if (!madeNow)
      for (int code = symbol; code >= kFirst; code = pred[code]) usage[code] = 4;
    if (prev >= 0) {
      if (slot < 0) slot = target();
      if (used[slot]) {
        auto old = find.find({pred[slot], follower[slot]});
        if (old != find.end() && old->second == slot) find.erase(old);
      }
      pred[slot] = static_cast<uint16_t>(prev);
      follower[slot] = static_cast<uint8_t>(first);
      used[slot] = true;
      find[{prev, first}] = slot;
      if (madeNow)
        for (int code = slot; code >= kFirst; code = pred[code]) usage[code] = 4;
      else
        usage[slot] = 2;
      if (slot == nextFree) ++nextFree;
    }
    at += matched;
    prev = symbol;
  }
  send(256);
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

}  // namespace arctest
