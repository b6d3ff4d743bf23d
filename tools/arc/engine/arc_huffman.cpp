// Building the squeeze tree and coding the stream.
#include "arc_huffman.h"

#include <algorithm>
#include <queue>

namespace arc {

namespace {

constexpr size_t kSpillBlock = 64 * 1024;

// Exactly one kind of link is set: a leaf has a symbol and no children, a merged node has two
// children and symbol -1.
struct BuildNode {
  uint64_t weight;
  int left = -1, right = -1;  // children in the build array; -1 for a leaf
  int symbol = -1;
};

// One Huffman construction; returns the longest code length.
int TryBuild(const std::array<uint64_t, kSqueezeSymbols>& weights, SqueezeTree& tree) {
  std::vector<BuildNode> pool;
  using Item = std::pair<uint64_t, int>;  // weight, pool index; ties go to the older node
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (int s = 0; s < kSqueezeSymbols; ++s) {
    // Unused symbols get no leaf and keep length 0, so they have no code.
    if (weights[s] == 0) continue;
    pool.push_back(BuildNode{weights[s], -1, -1, s});
    heap.push({weights[s], static_cast<int>(pool.size()) - 1});
  }
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    pool.push_back(BuildNode{a.first + b.first, a.second, b.second, -1});
    heap.push({a.first + b.first, static_cast<int>(pool.size()) - 1});
  }
  // Lay the internal nodes out breadth first from the root at index 0.
  tree.nodes.clear();
  // The same tree is passed in again after a build that came out too deep, so codes of the earlier
  // attempt must go.
  tree.code.fill(0);
  tree.length.fill(0);
  // The heap cannot be empty here, because BuildSqueezeTree gives the end code a weight of at
  // least 1.
  int root = heap.top().second;
  if (pool[root].symbol >= 0) return 0;  // the end code alone: no nodes at all
  struct Pending {
    int poolIndex;
    uint32_t code;
    int length;
  };
  std::vector<Pending> queue{{root, 0, 0}};
  int longest = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    // A copy, because the push_back below may move the queue's storage.
    Pending p = queue[head];
    const BuildNode& node = pool[p.poolIndex];
    std::array<int16_t, 2> slots{};
    int children[2] = {node.left, node.right};
    for (int side = 0; side < 2; ++side) {
      const BuildNode& child = pool[children[side]];
      // The branch taken at depth n becomes bit n, so the first branch from the root is the lowest
      // bit and leaves first in the stream. Right, left, right gives 1 + 0 + 4 = 5 with length 3.
      uint32_t code = p.code | (static_cast<uint32_t>(side) << p.length);
      int length = p.length + 1;
      if (child.symbol >= 0) {
        // Leaves are stored as negatives, offset by one so that symbol 0 differs from node 0:
        // symbol 65 becomes -66.
        slots[side] = static_cast<int16_t>(-(child.symbol + 1));
        if (length <= 32) tree.code[child.symbol] = code;
        tree.length[child.symbol] = static_cast<uint8_t>(std::min(length, 255));
        longest = std::max(longest, length);
      } else {
        // Internal nodes are numbered in the order they are queued.
        slots[side] = static_cast<int16_t>(queue.size());
        queue.push_back({children[side], code, length});
      }
    }
    tree.nodes.push_back(slots);
  }
  return longest;
}

}  // namespace

// Retries until the longest code fits kMaxSqueezeBits. Halving and adding one narrows the spread,
// 1000 to 501 to 251, yet never drops a used symbol to zero. Repeated often enough it leaves only
// weights 1 and 2, which give a shallow tree, so the loop ends.
SqueezeTree BuildSqueezeTree(const std::array<uint64_t, kSqueezeSymbols>& input) {
  std::array<uint64_t, kSqueezeSymbols> weights = input;
  weights[kSqueezeSymbols - 1] = std::max<uint64_t>(weights[kSqueezeSymbols - 1], 1);
  SqueezeTree tree;
  for (;;) {
    if (TryBuild(weights, tree) <= kMaxSqueezeBits) return tree;
    // Too deep: flatten the weights and try again.
    for (uint64_t& w : weights)
      if (w > 0) w = (w >> 1) + 1;
  }
}

// The codes depend on the counts of the whole input, so the bytes are kept in plain_ until Emit
// reads them a second time.
void SqueezeBuilder::Put(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) ++weights_[data[i]];
  plain_.Write(data, size);
}

// Gives the stream size without coding it: two bytes of node count, four per node, then the code
// bits rounded up. Three nodes and 21 bits make 2 + 12 + 3 = 17. The end code is counted once,
// whatever its weight.
uint64_t SqueezedSize(const SqueezeTree& tree, const std::array<uint64_t, kSqueezeSymbols>& weights) {
  uint64_t bits = tree.length[kSqueezeSymbols - 1];
  for (int s = 0; s < kSqueezeSymbols - 1; ++s) bits += weights[s] * tree.length[s];
  return 2 + 4 * uint64_t{tree.nodes.size()} + (bits + 7) / 8;
}

// The bytes from rle must be those the tree was built from: a symbol with length 0 would add no
// bits and vanish silently. On a negative read it returns false, though sink may already have
// received part of the stream.
bool EmitSqueezedStream(const SqueezeTree& tree, const std::function<long(uint8_t*, size_t)>& rle,
                        const std::function<void(const uint8_t*, size_t)>& sink) {
  // The slack lets a four-byte drain, or the final tail, run past kSpillBlock before the fill
  // level is checked.
  std::vector<uint8_t> pending(kSpillBlock + 16);
  size_t fill = 0;
  auto spill = [&]() {
    if (fill > 0) sink(pending.data(), fill);
    fill = 0;
  };
  size_t count = tree.nodes.size();
  auto out16 = [&](uint16_t value) {
    if (fill + 2 > kSpillBlock) spill();
    pending[fill++] = static_cast<uint8_t>(value);
    pending[fill++] = static_cast<uint8_t>(value >> 8);
  };
  out16(static_cast<uint16_t>(count));
  for (const auto& node : tree.nodes)
    for (int16_t child : node) out16(static_cast<uint16_t>(child));
  // Codes are at most 16 bits, so a 64-bit accumulator holds six bytes' worth before a drain.
  uint64_t bits = 0;
  int used = 0;
  auto code = [&](int symbol) {
    // At most 31 bits wait here between calls, so a new code always fits above them.
    bits |= uint64_t{tree.code[symbol]} << used;
    used += tree.length[symbol];
    if (used >= 32) {
      for (int i = 0; i < 4; ++i) pending[fill++] = static_cast<uint8_t>(bits >> (8 * i));
      bits >>= 32;
      used -= 32;
      if (fill >= kSpillBlock) spill();
    }
  };
  std::vector<uint8_t> block(kSpillBlock);
  long got;
  while ((got = rle(block.data(), block.size())) > 0)
    for (long i = 0; i < got; ++i) code(block[static_cast<size_t>(i)]);
  if (got < 0) return false;
  code(kSqueezeSymbols - 1);
  // The last byte is padded with zero bits: 10 waiting bits take two bytes.
  for (; used > 0; used -= 8, bits >>= 8) pending[fill++] = static_cast<uint8_t>(bits);
  spill();
  return true;
}

bool SqueezeBuilder::Emit(const std::function<void(const uint8_t*, size_t)>& sink) {
  if (!plain_.Rewind()) return false;
  auto read = [this](uint8_t* data, size_t size) { return plain_.Read(data, size); };
  return EmitSqueezedStream(BuildSqueezeTree(weights_), read, sink);
}

}  // namespace arc
