// Methods 5 to 9: the static hashed LZW of the early writers and the dynamic LZW of
// crunching (12 bits, after RLE90) and squashing (13 bits).
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "arc_lzw_table.h"
#include "arc_stream.h"

namespace arc {

namespace {

// Two 12-bit codes in three bytes, most significant first.
class TwelveBitReader {
 public:
  explicit TwelveBitReader(InputBuffer& in) : in_(in) {}
  long Get() {
    if (!half_) {
      int b0 = in_.GetByte();
      if (b0 < 0) return -1;
      int b1 = in_.GetByte();
      if (b1 < 0) return -1;
      saved_ = b1 & 15;
      half_ = true;
      return (b0 << 4) | (b1 >> 4);
    }
    int b2 = in_.GetByte();
    if (b2 < 0) return -1;
    half_ = false;
    return (saved_ << 8) | b2;
  }

 private:
  InputBuffer& in_;
  int saved_ = 0;
  bool half_ = false;
};

// Codes in blocks of `width` bytes, least significant bit first; a width change or a clear
// abandons the rest of the block, as the encoder pads it.
class BlockCodeReader {
 public:
  explicit BlockCodeReader(InputBuffer& in) : in_(in) {}
  int width = 9;
  bool restart = false;  // set by a clear or a widening: begin a new block
  long Get() {
    if (restart || offset_ >= size_) {
      restart = false;
      int got = static_cast<int>(in_.Take(block_.data(), static_cast<size_t>(width)));
      if (got == 0) return -1;
      offset_ = 0;
      size_ = got * 8 - (width - 1);
      if (size_ <= 0) return -1;
    }
    // A code of up to 13 bits spans at most three bytes; bytes past the block are masked off.
    const uint8_t* at = block_.data() + (offset_ >> 3);
    uint32_t window = at[0] | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16;
    long code = static_cast<long>((window >> (offset_ & 7)) & ((1u << width) - 1));
    offset_ += width;
    return code;
  }

 private:
  InputBuffer& in_;
  std::array<uint8_t, 16> block_{};
  int offset_ = 0, size_ = 0;
};

}  // namespace

ArcError DecodeOldCrunch(InputBuffer& in, DecodedOutput& out, bool newHash) {
  OldLzwTable table(newHash);
  TwelveBitReader codes(in);
  std::vector<uint8_t> stack;
  stack.reserve(kOldLzwSlots + 1);
  long code = codes.Get();
  if (code < 0) return ArcError::None;
  if (!table.slot(code).used) return ArcError::CorruptData;
  long oldCode = code;
  uint8_t firstByte = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      code = codes.Get();
      if (code < 0) return ArcError::None;
    }
    long inCode = code;
    stack.clear();
    if (!table.slot(code).used) {  // KwKwK: the previous string and its first byte
      if (first) return ArcError::CorruptData;
      stack.push_back(firstByte);
      code = oldCode;
    }
    while (table.slot(code).pred != kNoPred) {
      if (stack.size() > kOldLzwSlots) return ArcError::CorruptData;
      stack.push_back(table.slot(code).follower);
      code = table.slot(code).pred;
    }
    firstByte = table.slot(code).follower;
    stack.push_back(firstByte);
    for (size_t i = stack.size(); i-- > 0;)
      if (!out.Put(stack[i])) return ArcError::None;
    if (!first) table.Insert(static_cast<uint16_t>(oldCode), firstByte);
    oldCode = inCode;
  }
}

ArcError DecodeDynamicLzw(InputBuffer& in, DecodedOutput& out, int maxBits, bool widthByte) {
  constexpr long kClear = 256, kFirstFree = 257;
  if (widthByte) {
    int width = in.GetByte();
    if (width < 0) return ArcError::None;
    if (width != maxBits) return ArcError::CorruptData;
  }
  const long maxMaxCode = 1L << maxBits;
  const size_t maxSteps = static_cast<size_t>(maxMaxCode) + 1;  // chain guard: longer is corrupt
  std::vector<uint16_t> prefix(maxMaxCode);
  std::vector<uint8_t> suffix(maxMaxCode);
  // Each entry's string length, so a string is written in place back to front. After a clear,
  // slot 256 may chain into entries rewritten later, so a length can disagree with its chain:
  // then the chain is walked onto a stack instead.
  std::vector<uint32_t> length(maxMaxCode, 1);
  for (int i = 0; i < 256; ++i) suffix[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> stack(maxSteps + 1);
  // Decoded strings collect here and go on in blocks; the room past kStreamBlock takes the
  // longest string.
  std::vector<uint8_t> pending(kStreamBlock + maxSteps + 2);
  size_t fill = 0;
  // The string of code at `at`; steps bounds its chain. 0 when the chain is longer.
  auto write = [&](long code, uint8_t* at, size_t steps) -> size_t {
    size_t size = length[code];
    if (size - 1 <= steps) {
      uint8_t* p = at + size - 1;
      long c = code;
      while (c >= 256 && p > at) {
        *p-- = suffix[c];
        c = prefix[c];
      }
      if (c < 256 && p == at) {
        *p = static_cast<uint8_t>(c);
        return size;
      }
    }
    size_t top = 0;
    for (long c = code;; c = prefix[c]) {
      if (c < 256) {
        stack[top++] = static_cast<uint8_t>(c);
        break;
      }
      if (top >= steps) return 0;
      stack[top++] = suffix[c];
    }
    std::reverse_copy(stack.data(), stack.data() + top, at);
    return top;
  };
  // What is decoded goes out before the member ends; an error found after the output was
  // complete is not one, as when decoding stopped at the bound.
  auto finish = [&](ArcError error) {
    out.PutBlock(pending.data(), fill);
    return out.Stopped() ? ArcError::None : error;
  };
  BlockCodeReader codes(in);
  long maxCode = (1L << 9) - 1;
  long freeEnt = kFirstFree;
  auto next = [&]() -> long {
    if (freeEnt > maxCode) {
      ++codes.width;
      maxCode = codes.width == maxBits ? maxMaxCode : (1L << codes.width) - 1;
      codes.restart = true;
    }
    return codes.Get();
  };
  long code = next();
  if (code < 0) return ArcError::None;
  if (code >= 256) return ArcError::CorruptData;
  long oldCode = code;
  uint8_t finChar = static_cast<uint8_t>(code);
  pending[fill++] = finChar;
  for (;;) {
    code = next();
    if (code < 0) return finish(ArcError::None);
    if (code == kClear) {
      codes.width = 9;
      maxCode = (1L << 9) - 1;
      codes.restart = true;
      freeEnt = kClear;  // the next literal's entry is a dummy in slot 256
      code = codes.Get();
      if (code < 0) return finish(ArcError::None);
    }
    if (fill > kStreamBlock) {
      if (!out.PutBlock(pending.data(), fill)) return ArcError::None;
      fill = 0;
    }
    uint8_t* at = pending.data() + fill;
    size_t size;
    if (code >= freeEnt) {  // KwKwK: the previous string and its first byte
      if (code > freeEnt) return finish(ArcError::CorruptData);
      size = write(oldCode, at, maxSteps - 1);
      if (size == 0) return finish(ArcError::CorruptData);
      at[size++] = finChar;
    } else {
      size = write(code, at, maxSteps);
      if (size == 0) return finish(ArcError::CorruptData);
    }
    finChar = at[0];
    fill += size;
    if (freeEnt < maxMaxCode) {
      prefix[freeEnt] = static_cast<uint16_t>(oldCode);
      suffix[freeEnt] = finChar;
      length[freeEnt] = std::min<uint32_t>(length[oldCode], UINT32_MAX - 1) + 1;
      ++freeEnt;
    }
    oldCode = code;
  }
}

}  // namespace arc
