// The squeeze stage: Huffman coding of the RLE90 stream with the tree sent in front. The
// stream is counted and kept in an unnamed temporary file until the tree can be built.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "arc_spill.h"

namespace arc {

constexpr int kSqueezeSymbols = 257;  // 0..255 and the end code
constexpr int kMaxSqueezeBits = 16;

struct SqueezeTree {
  std::vector<std::array<int16_t, 2>> nodes;     // node 0 is the root; < 0 is leaf -(symbol + 1)
  std::array<uint32_t, kSqueezeSymbols> code{};  // first bit in bit 0
  std::array<uint8_t, kSqueezeSymbols> length{};
};

// Builds a tree over the symbols of nonzero weight (the end code always counts) whose codes
// are at most 16 bits long, flattening the weights until they are.
SqueezeTree BuildSqueezeTree(const std::array<uint64_t, kSqueezeSymbols>& weights);

// Bytes the squeezed form takes: node count, nodes, every symbol's code and the end code.
uint64_t SqueezedSize(const SqueezeTree& tree, const std::array<uint64_t, kSqueezeSymbols>& weights);
// Writes node count, nodes and the coded stream read from rle to its end, with the end code.
// False on a read error.
bool EmitSqueezedStream(const SqueezeTree& tree, const std::function<long(uint8_t*, size_t)>& rle,
                        const std::function<void(const uint8_t*, size_t)>& sink);

class SqueezeBuilder {
 public:
  void Put(const uint8_t* data, size_t size);
  bool Failed() const { return plain_.Failed(); }
  // Writes node count, nodes and the coded stream with its end code.
  bool Emit(const std::function<void(const uint8_t*, size_t)>& out);

 private:
  SpillStream plain_;  // the input, kept until the tree is known
  std::array<uint64_t, kSqueezeSymbols> weights_{};
};

}  // namespace arc
