// Methods 5 to 9: the static hashed LZW of the early writers and the dynamic LZW of
// crunching (12 bits, after RLE90) and squashing (13 bits).
#include <array>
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
      int got = 0;
      while (got < width) {
        int byte = in_.GetByte();
        if (byte < 0) break;
        block_[got++] = static_cast<uint8_t>(byte);
      }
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
  std::vector<uint16_t> prefix(maxMaxCode);
  std::vector<uint8_t> suffix(maxMaxCode);
  for (int i = 0; i < 256; ++i) suffix[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> stack(static_cast<size_t>(maxMaxCode) + 2);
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
  if (!out.Put(finChar)) return ArcError::None;
  for (;;) {
    code = next();
    if (code < 0) return ArcError::None;
    if (code == kClear) {
      codes.width = 9;
      maxCode = (1L << 9) - 1;
      codes.restart = true;
      freeEnt = kClear;  // the next literal's entry is a dummy in slot 256
      code = codes.Get();
      if (code < 0) return ArcError::None;
    }
    long inCode = code;
    size_t top = 0;
    if (code >= freeEnt) {
      if (code > freeEnt) return ArcError::CorruptData;
      stack[top++] = finChar;
      code = oldCode;
    }
    while (code >= 256) {
      if (top > static_cast<size_t>(maxMaxCode)) return ArcError::CorruptData;
      stack[top++] = suffix[code];
      code = prefix[code];
    }
    finChar = static_cast<uint8_t>(code);
    stack[top++] = finChar;
    while (top > 0)
      if (!out.Put(stack[--top])) return ArcError::None;
    if (freeEnt < maxMaxCode) {
      prefix[freeEnt] = static_cast<uint16_t>(oldCode);
      suffix[freeEnt] = finChar;
      ++freeEnt;
    }
    oldCode = inCode;
  }
}

}  // namespace arc
