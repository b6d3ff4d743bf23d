// Building the squeeze tree and coding the stream.
#include "arc_huffman.h"

#include <algorithm>
#include <queue>

namespace arc {

namespace {

constexpr size_t kSpillBlock = 64 * 1024;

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
  tree.code.fill(0);
  tree.length.fill(0);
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
    Pending p = queue[head];
    const BuildNode& node = pool[p.poolIndex];
    std::array<int16_t, 2> slots{};
    int children[2] = {node.left, node.right};
    for (int side = 0; side < 2; ++side) {
      const BuildNode& child = pool[children[side]];
      uint32_t code = p.code | (static_cast<uint32_t>(side) << p.length);
      int length = p.length + 1;
      if (child.symbol >= 0) {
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

SqueezeBuilder::~SqueezeBuilder() {
  if (temp_) std::fclose(temp_);
}

bool SqueezeBuilder::Open() {
  temp_ = std::tmpfile();
  buffer_.reserve(kSpillBlock);
  return temp_ != nullptr;
}

bool SqueezeBuilder::FlushBuffer() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), temp_) != buffer_.size())
    failed_ = true;
  buffer_.clear();
  return !failed_;
}

void SqueezeBuilder::Put(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) ++weights_[data[i]];
  buffer_.insert(buffer_.end(), data, data + size);
  if (buffer_.size() >= kSpillBlock) FlushBuffer();
}

bool SqueezeBuilder::Emit(const std::function<void(const uint8_t*, size_t)>& sink) {
  if (!FlushBuffer()) return false;
  std::vector<uint8_t> pending;
  pending.reserve(kSpillBlock + 8);
  auto out = [&](uint8_t byte) {
    pending.push_back(byte);
    if (pending.size() >= kSpillBlock) {
      sink(pending.data(), pending.size());
      pending.clear();
    }
  };
  SqueezeTree tree = BuildSqueezeTree(weights_);
  size_t count = tree.nodes.size();
  out(static_cast<uint8_t>(count));
  out(static_cast<uint8_t>(count >> 8));
  for (const auto& node : tree.nodes)
    for (int16_t child : node) {
      out(static_cast<uint8_t>(child));
      out(static_cast<uint8_t>(static_cast<uint16_t>(child) >> 8));
    }
  uint32_t bits = 0;
  int used = 0;
  auto code = [&](int symbol) {
    bits |= tree.code[symbol] << used;
    used += tree.length[symbol];
    while (used >= 8) {
      out(static_cast<uint8_t>(bits));
      bits >>= 8;
      used -= 8;
    }
  };
  std::rewind(temp_);
  std::vector<uint8_t> block(kSpillBlock);
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), temp_)) > 0;)
    for (size_t i = 0; i < got; ++i) code(block[i]);
  if (std::ferror(temp_)) return false;
  code(kSqueezeSymbols - 1);
  if (used > 0) out(static_cast<uint8_t>(bits));
  if (!pending.empty()) sink(pending.data(), pending.size());
  return true;
}

}  // namespace arc
