// Method 4: Huffman over RLE90. The tree travels in front of the bits.
#include <array>

#include "arc_stream.h"

namespace arc {

namespace {
constexpr int kSqueezeEnd = 256;
constexpr int kMaxSqueezeNodes = 256;
}  // namespace

ArcError DecodeSqueezed(InputBuffer& in, DecodedOutput& out) {
  int low = in.GetByte(), high = in.GetByte();
  if (low < 0 || high < 0) return ArcError::CorruptData;
  int count = low | (high << 8);
  if (count > kMaxSqueezeNodes) return ArcError::CorruptData;
  std::array<std::array<int16_t, 2>, kMaxSqueezeNodes> nodes{};
  for (int i = 0; i < count; ++i) {
    for (int side = 0; side < 2; ++side) {
      int a = in.GetByte(), b = in.GetByte();
      if (a < 0 || b < 0) return ArcError::CorruptData;
      int16_t value = static_cast<int16_t>(a | (b << 8));
      // A child is a node of this tree or a leaf for 0..256.
      if (value >= count || value < -(kSqueezeEnd + 1)) return ArcError::CorruptData;
      nodes[i][side] = value;
    }
  }
  if (count == 0) return ArcError::None;
  LsbBitReader bits(in);
  for (;;) {
    int node = 0;
    int value;
    do {
      int bit = bits.GetBit();
      if (bit < 0) return ArcError::None;  // data end without the end code: length decides
      value = nodes[node][bit];
      node = value;
    } while (value >= 0);
    int symbol = -(value + 1);
    if (symbol == kSqueezeEnd) return ArcError::None;
    if (!out.Put(static_cast<uint8_t>(symbol))) return ArcError::None;
  }
}

}  // namespace arc
