// Method 4: Huffman over RLE90. The tree travels in front of the bits.
#include <array>

#include "arc_stream.h"

namespace arc {

namespace {
constexpr int kSqueezeEnd = 256;
constexpr int kMaxSqueezeNodes = 256;
constexpr int kTableBits = 10;  // most codes are shorter: one look each

using SqueezeNodes = std::array<std::array<int16_t, 2>, kMaxSqueezeNodes>;

// For every value of the next kTableBits bits (the first bit lowest): the leaf reached within
// them and at what depth, or the node reached after all of them. Values are as in the nodes
// (< 0 a leaf).
struct TableStep {
  int16_t Value = 0;
  uint8_t Depth = 0;
};
using SqueezeTable = std::array<TableStep, 1 << kTableBits>;

void FillTable(const SqueezeNodes& nodes, SqueezeTable& table) {
  struct Place {
    int Node, Depth;
    uint32_t Code;
  };
  // At most one place per table entry and depth: a tree with a loop ends at kTableBits too.
  std::array<Place, 2 << kTableBits> stack;
  size_t top = 0;
  stack[top++] = {0, 0, 0};
  while (top > 0) {
    Place p = stack[--top];
    for (uint32_t side = 0; side < 2; ++side) {
      int16_t child = nodes[static_cast<size_t>(p.Node)][side];
      int depth = p.Depth + 1;
      uint32_t code = p.Code | side << p.Depth;
      if (child < 0) {
        for (uint32_t rest = 0; rest < (1u << (kTableBits - depth)); ++rest)
          table[code | rest << depth] = {child, static_cast<uint8_t>(depth)};
      } else if (depth == kTableBits) {
        table[code] = {child, static_cast<uint8_t>(depth)};
      } else {
        stack[top++] = {child, depth, code};
      }
    }
  }
}

}  // namespace

ArcError DecodeSqueezed(InputBuffer& in, DecodedOutput& out) {
  int low = in.GetByte(), high = in.GetByte();
  if (low < 0 || high < 0) return ArcError::CorruptData;
  int count = low | (high << 8);
  if (count > kMaxSqueezeNodes) return ArcError::CorruptData;
  SqueezeNodes nodes{};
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
  SqueezeTable table;
  FillTable(nodes, table);
  LsbBitReader bits(in);
  // Data that end without the end code end the member: its length decides.
  for (;;) {
    int real = 0;
    TableStep step = table[bits.Peek(kTableBits, real)];
    if (step.Depth > real) return ArcError::None;
    bits.Skip(step.Depth);
    int value = step.Value;
    while (value >= 0) {  // a code longer than the table: bit by bit from where it left off
      int bit = bits.GetBit();
      if (bit < 0) return ArcError::None;
      value = nodes[static_cast<size_t>(value)][static_cast<size_t>(bit)];
    }
    int symbol = -(value + 1);
    if (symbol == kSqueezeEnd) return ArcError::None;
    if (!out.Put(static_cast<uint8_t>(symbol))) return ArcError::None;
  }
}

}  // namespace arc
