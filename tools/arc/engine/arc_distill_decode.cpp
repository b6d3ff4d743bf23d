// Method 11 (PAK distilling): LZ77 over an 8 KB window with a static Huffman code for
// literals and match lengths sent in front, and a fixed prefix code for match positions.
#include <array>
#include <vector>

#include "arc_stream.h"

namespace arc {

namespace {

constexpr int kMaxTreeEntries = 628;
constexpr int kDistillEnd = 256;
constexpr int kDistillSymbols = 315;  // 256 literals, end, lengths 3..60
constexpr int kWindow = 8192;

// The fixed position code: 64 values with lengths 3, 4 x3, 5 x8, 6 x12, 7 x24, 8 x16. The
// code words are listed in stream order (first bit first); within each length the leading
// bits pick the value's residue and the trailing bits carry its quotient, low bit first.
struct PositionCode {
  std::array<uint8_t, 64> length{};
  std::array<uint8_t, 64> bits{};  // stream bit i of the code word at bit i
  PositionCode() {
    auto set = [this](int value, std::initializer_list<int> head, int tail, int tailBits) {
      int n = 0, word = 0;
      for (int bit : head) word |= bit << n++;
      for (int i = 0; i < tailBits; ++i) word |= ((tail >> i) & 1) << n++;
      length[value] = static_cast<uint8_t>(n);
      bits[value] = static_cast<uint8_t>(word);
    };
    set(0, {0, 0, 0}, 0, 0);
    set(1, {0, 1, 0, 0}, 0, 0);
    set(2, {0, 0, 1, 0}, 0, 0);
    set(3, {0, 0, 1, 1}, 0, 0);
    const std::initializer_list<int> five[] = {{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 1, 1}};
    for (int j = 0; j < 8; ++j) set(4 + j, five[j % 4], j / 4, 1);
    const std::initializer_list<int> six[] = {{1, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}};
    for (int j = 0; j < 12; ++j) set(12 + j, six[j % 3], j / 3, 2);
    const std::initializer_list<int> seven[] = {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 1}};
    for (int j = 0; j < 24; ++j) set(24 + j, seven[j % 3], j / 3, 3);
    for (int j = 0; j < 16; ++j) set(48 + j, {1, 1, 1, 1}, j, 4);
  }
};
const PositionCode kPositionCode;

// Reads the high position bits.
int ReadPositionHigh(LsbBitReader& bits) {
  int word = 0;
  for (int length = 1; length <= 8; ++length) {
    int bit = bits.GetBit();
    if (bit < 0) return -1;
    word |= bit << (length - 1);
    for (int v = 0; v < 64; ++v)
      if (kPositionCode.length[v] == length && kPositionCode.bits[v] == word) return v;
  }
  return -1;
}

int ExtraPositionBits(uint64_t position) {
  int k = 0;
  while (k < 7 && position >= (1u << (k + 6)) - 60) ++k;
  return k;
}

}  // namespace

ArcError DecodeDistilled(InputBuffer& in, DecodedOutput& out) {
  LsbBitReader bits(in);
  long count = bits.GetBits(16);
  long width = bits.GetBits(8);
  if (count < 0 || width < 0) return ArcError::CorruptData;
  if (count < 2 || count > kMaxTreeEntries || (count & 1) || (width != 9 && width != 10)) return ArcError::CorruptData;
  std::array<uint16_t, kMaxTreeEntries> tree{};
  for (long i = 0; i < count; ++i) {
    long v = bits.GetBits(static_cast<int>(width));
    if (v < 0) return ArcError::CorruptData;
    if (v < count ? v + 1 >= count : v - count >= kDistillSymbols) return ArcError::CorruptData;
    tree[i] = static_cast<uint16_t>(v);
  }
  std::vector<uint8_t> window(kWindow, ' ');
  uint64_t position = 0;
  auto emit = [&](uint8_t byte) {
    window[position % kWindow] = byte;
    ++position;
    return out.Put(byte);
  };
  for (;;) {
    long node = count - 2;
    for (;;) {
      int bit = bits.GetBit();
      if (bit < 0) return ArcError::None;
      long v = tree[node + bit];
      if (v >= count) {
        node = v - count;
        break;
      }
      node = v;
    }
    int symbol = static_cast<int>(node);
    if (symbol < 256) {
      if (!emit(static_cast<uint8_t>(symbol))) return ArcError::None;
      continue;
    }
    if (symbol == kDistillEnd) return ArcError::None;
    int length = symbol - 254;
    int high = ReadPositionHigh(bits);
    if (high < 0) return ArcError::None;
    int k = ExtraPositionBits(position);
    long extra = k ? bits.GetBits(k) : 0;
    if (extra < 0) return ArcError::None;
    uint64_t distance = ((static_cast<uint64_t>(high) << k) | static_cast<uint64_t>(extra)) + 1;
    for (int i = 0; i < length; ++i) {
      uint8_t byte = window[(position + kWindow - distance) % kWindow];
      if (!emit(byte)) return ArcError::None;
    }
  }
}

}  // namespace arc
