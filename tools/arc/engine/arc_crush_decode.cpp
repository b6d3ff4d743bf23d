// Method 10 (PAK crushing): adaptive LZW over an 8192-entry table with usage counts, two
// symbol codings chosen by how often strings came lately, and RLE90 after it.
#include <array>
#include <vector>

#include "arc_stream.h"

namespace arc {

namespace {

constexpr int kCrushSlots = 8192;
constexpr int kCrushEnd = 256;
constexpr int kCrushFirst = 257;
constexpr int kRingSize = 500;
constexpr int kUniformThreshold = 375;  // strings among the last 500 symbols

struct CrushTable {
  std::array<uint16_t, kCrushSlots> pred{};
  std::array<uint8_t, kCrushSlots> follower{};
  std::array<uint8_t, kCrushSlots> usage{};
  int nextFree = kCrushFirst;
  int sweepAt = kCrushSlots - 1;

  // The slot the next entry goes to: the next free one, or once the table is full the least
  // used one found by a cyclic sweep that ages every count it passes. The sweep goes on next
  // time from where it stopped: the slot it took, or after a full circle its starting point.
  int TargetSlot() {
    if (nextFree < kCrushSlots) return nextFree;
    int at = sweepAt, best = -1;
    for (int step = 0; step < kCrushSlots - kCrushFirst; ++step) {
      at = at + 1 < kCrushSlots ? at + 1 : kCrushFirst;
      if (usage[at] > 0) --usage[at];
      if (best < 0 || usage[at] < usage[best]) best = at;
      if (usage[at] == 0) {
        sweepAt = at;
        break;
      }
    }
    return best;
  }
};

// Smallest width >= 1 that can carry the highest slot in use.
int CodeWidth(int entries, bool uniform) {
  int n = 1;
  if (uniform)
    while ((1 << n) - 256 <= entries - kCrushFirst) ++n;
  else
    while ((1 << n) <= entries - kCrushFirst) ++n;
  return n;
}

}  // namespace

ArcError DecodeCrushed(InputBuffer& in, DecodedOutput& out) {
  CrushTable table;
  LsbBitReader bits(in);
  std::array<bool, kRingSize> ring{};
  int ringAt = 0, stringsInRing = 0;
  std::vector<uint8_t> stack;
  stack.reserve(kCrushSlots + 1);
  int prev = -1;
  for (;;) {
    // While slots are free, the entry this symbol makes is known in advance (and the symbol
    // may be that entry); with the table full its slot is chosen after the symbol is decoded,
    // so a symbol naming the chosen slot still means the string it held.
    int target = prev >= 0 && table.nextFree < kCrushSlots ? table.nextFree : -1;
    bool uniform = stringsInRing >= kUniformThreshold;
    int width = CodeWidth(table.nextFree, uniform);
    int symbol;
    if (uniform) {
      long v = bits.GetBits(width);
      if (v < 0) return ArcError::None;
      symbol = v < 256 ? static_cast<int>(v ^ 0xFF) : static_cast<int>(v);
    } else {
      int flag = bits.GetBit();
      if (flag < 0) return ArcError::None;
      long v = bits.GetBits(flag ? width : 8);
      if (v < 0) return ArcError::None;
      symbol = flag ? static_cast<int>(v) + 256 : static_cast<int>(v);
    }
    if (symbol == kCrushEnd) return ArcError::None;
    if (symbol >= table.nextFree && symbol != target) return ArcError::CorruptData;
    bool isString = symbol >= kCrushFirst;
    stringsInRing += static_cast<int>(isString) - static_cast<int>(ring[ringAt]);
    ring[ringAt] = isString;
    ringAt = (ringAt + 1) % kRingSize;

    stack.clear();
    int code = symbol;
    bool madeNow = target >= 0 && symbol == target;
    if (madeNow) {  // the entry being made: previous string + its first
      int c = prev;
      for (int steps = 0; c >= kCrushFirst; ++steps) {
        if (steps > kCrushSlots) return ArcError::CorruptData;  // a cycle of replaced slots
        c = table.pred[c];
      }
      stack.push_back(static_cast<uint8_t>(c));
      code = prev;
    }
    while (code >= kCrushFirst) {
      if (stack.size() > kCrushSlots) return ArcError::CorruptData;
      stack.push_back(table.follower[code]);
      table.usage[code] = 4;
      code = table.pred[code];
    }
    uint8_t first = static_cast<uint8_t>(code);
    stack.push_back(first);
    if (prev >= 0) {
      if (target < 0) target = table.TargetSlot();
      table.pred[target] = static_cast<uint16_t>(prev);
      table.follower[target] = first;
      table.usage[target] = madeNow ? 4 : 2;
      if (target == table.nextFree) ++table.nextFree;
    }
    for (size_t i = stack.size(); i-- > 0;)
      if (!out.Put(stack[i])) return ArcError::None;
    prev = symbol;
  }
}

}  // namespace arc
