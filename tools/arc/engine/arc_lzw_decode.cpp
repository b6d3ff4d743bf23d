// Methods 5 to 9: the static hashed LZW of the early writers and the dynamic LZW of
// crunching (12 bits, after RLE90) and squashing (13 bits).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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
// abandons the rest of the block, as the encoder pads it. A block's codes are taken apart at
// once, so that a code costs the decoding loop one look.
class BlockCodeReader {
 public:
  explicit BlockCodeReader(InputBuffer& in) : in_(in) {}
  int width = 9;
  bool restart = false;  // set by a clear or a widening: begin a new block
  long Get() {
    if ((restart || next_ == count_) && !NextBlock()) return -1;
    return codes_[static_cast<size_t>(next_++)];
  }

 private:
  [[gnu::noinline]] bool NextBlock() {
    restart = false;
    // A code of up to 13 bits lies within the four bytes from its first one, which may go past
    // the block: read where the input is buffered, or else from a copy.
    std::array<uint8_t, 16> copy{};
    const uint8_t* block = in_.InPlace(copy.size());
    int got = width;
    if (block) {
      in_.Skip(static_cast<size_t>(width));
    } else {
      got = static_cast<int>(in_.Take(copy.data(), static_cast<size_t>(width)));
      block = copy.data();
    }
    next_ = 0;
    count_ = got * 8 / width;  // the codes that fit whole
    const uint32_t mask = (uint32_t{1} << width) - 1;
    for (int k = 0, bit = 0; k < count_; ++k, bit += width) {
      uint32_t four;
      std::memcpy(&four, block + (bit >> 3), 4);
      if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
      codes_[static_cast<size_t>(k)] = static_cast<uint16_t>((four >> (bit & 7)) & mask);
    }
    return count_ > 0;
  }
  InputBuffer& in_;
  std::array<uint16_t, 8> codes_{};
  int next_ = 0, count_ = 0;
};

// What decoding a code reads, side by side: one cache line a code.
struct LzwEntry {
  const uint8_t* From;
  uint32_t Length;
  uint8_t First;  // kept apart so it is not read back from the bytes just written
  bool Fixed;
};

// The tables of the dynamic LZW decoder, as the chain walk needs them.
struct LzwTables {
  LzwEntry* Entries;
  uint16_t* Prefix;
  uint8_t* Suffix;
  size_t MaxSteps;              // chain guard: longer is corrupt
  std::vector<uint8_t>* Stack;  // for walks that cannot go back to front; seldom needed
};

// Writes the chain of code at `at`; steps bounds it. 0 when the chain is longer. The tables
// come by value: the decoding loop's copy never escapes, so its stores of string bytes do not
// make it load the table addresses again.
size_t WalkChain(const LzwTables t, long code, uint8_t* at, size_t steps) {
  size_t size = t.Entries[code].Length;
  if (size - 1 <= steps) {  // the length agrees with the chain, as for all but the dummy
    uint8_t* p = at + size - 1;
    long c = code;
    while (c >= 256 && p > at) {
      *p-- = t.Suffix[c];
      c = t.Prefix[c];
    }
    if (c < 256 && p == at) {
      *p = static_cast<uint8_t>(c);
      return size;
    }
  }
  std::vector<uint8_t>& stack = *t.Stack;
  stack.resize(t.MaxSteps + 1);
  size_t top = 0;
  for (long c = code;; c = t.Prefix[c]) {
    if (c < 256) {
      stack[top++] = static_cast<uint8_t>(c);
      break;
    }
    if (top >= steps) return 0;
    stack[top++] = t.Suffix[c];
  }
  std::reverse_copy(stack.data(), stack.data() + top, at);
  return top;
}

// What is decoded goes out before the member ends. Where the output refused a byte, the
// decoding had stopped there, before any later error: the output stage knows why.
ArcError FinishLzw(DecodedOutput& out, const uint8_t* rest, size_t size, ArcError error) {
  return out.PutBlock(rest, size) ? error : ArcError::None;
}

constexpr long kClear = 256, kFirstFree = 257;
constexpr size_t kSlack = 32;  // short strings are copied 16 bytes at a time

// The tables of one dynamic LZW decoding, with only the literals' part set: a code is read
// only below the next free entry, so every entry it reaches was written (after a clear,
// rewritten) first.
struct DynamicLzwTables {
  explicit DynamicLzwTables(int maxBits)
      : Size(1L << maxBits),
        Prefixes(std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(Size))),
        Suffixes(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(Size))),
        Entries(std::make_unique_for_overwrite<LzwEntry[]>(static_cast<size_t>(Size))) {
    static const auto kLiterals = [] {  // a literal's string, read 16 bytes at a time
      std::array<uint8_t, 256 + 16> bytes{};
      for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
      return bytes;
    }();
    for (int i = 0; i < 256; ++i) {
      Suffixes[i] = static_cast<uint8_t>(i);
      Entries[i] = {kLiterals.data() + i, 1, static_cast<uint8_t>(i), true};
    }
  }
  LzwTables View() { return {Entries.get(), Prefixes.get(), Suffixes.get(), MaxSteps(), &Stack}; }
  size_t MaxSteps() const { return static_cast<size_t>(Size) + 1; }  // chain guard: longer is corrupt

  const long Size;  // entries: 2 to the maximum width
  std::unique_ptr<uint16_t[]> Prefixes;
  std::unique_ptr<uint8_t[]> Suffixes;
  std::unique_ptr<LzwEntry[]> Entries;
  std::vector<uint8_t> Stack;
};

// The output as it is decoded: the part from Sent on is not yet passed on. It keeps the last
// History bytes and room past them for the longest string, so that an entry's string is
// copied from where it was decoded while that is still held.
struct LzwWindow {
  LzwWindow(uint64_t outputBound, size_t maxSteps)
      : History(static_cast<size_t>(
            std::clamp<uint64_t>(2 * std::min<uint64_t>(outputBound, 4u << 20) + 1024, 1u << 16, 4u << 20))),
        Capacity(History + maxSteps + kStreamBlock + kSlack),
        RoomEnd(Capacity - maxSteps - kSlack),
        Bytes(std::make_unique_for_overwrite<uint8_t[]>(Capacity)) {}
  const size_t History, Capacity;
  const size_t RoomEnd;  // a string begun past here might not fit
  std::unique_ptr<uint8_t[]> Bytes;
};

// Copies size bytes from a place that ends at or before `to`. Short ones go as two 8-byte
// words, both loaded before either is stored; the bytes past size are overwritten later.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t size) {
  if (size <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
  } else {
    std::memcpy(to, from, size);
  }
}

// Drops the older half of the window's history (the caller has passed everything on); the
// entries that pointed into it are walked down their chains from now on. Returns how many
// bytes moved out.
size_t SlideWindow(uint8_t* w, size_t fill, size_t history, LzwEntry* entries, long topEnt) {
  size_t drop = fill - history / 2;
  std::memmove(w, w + drop, fill - drop);
  for (long k = 256; k < topEnt; ++k)
    if (const uint8_t* f = entries[k].From) entries[k].From = f >= w + drop ? f - drop : nullptr;
  return drop;
}

// A string decoded where no copy of it is at hand: its length (0 when the code breaks the
// rules: past the next free entry, or a chain too long) and its first byte.
struct WalkedString {
  size_t Size;
  uint8_t First;
};

// Writes the string of a code that is not copied at `at`: the KwKwK case (the previous string,
// the one before at prevAt, and its first byte prevFirst again) or an entry walked down its
// chain. Apart from the decoding loop, which copies nearly every string, so that the loop
// keeps its values in registers.
[[gnu::noinline]] WalkedString WalkString(const LzwTables t, const uint8_t* w, long prevCode, size_t prevAt,
                                          size_t prevSize, bool prevCopies, uint8_t prevFirst, long code, long freeEnt,
                                          uint8_t* at) {
  if (code > freeEnt) return {0, prevFirst};
  if (code < freeEnt) {
    size_t size = WalkChain(t, code, at, t.MaxSteps);
    return {size, at[0]};
  }
  size_t size = prevSize;
  uint8_t first = prevFirst;
  if (prevCopies) {
    CopyString(at, w + prevAt, prevSize);
  } else {
    size = WalkChain(t, prevCode, at, t.MaxSteps - 1);
    if (size == 0) return {0, prevFirst};
    first = at[0];
  }
  at[size++] = first;
  return {size, first};
}

// The entry after a string: the previous string and this one's first byte. An entry's string
// is the previous string where it was decoded plus one byte, so it is copied from the window:
// From is where, Length how long. The dummy in slot 256 after a clear chains into entries
// that are rewritten later, so it and what builds on it are not Fixed and are walked down the
// chain, as are strings older than the window (From null).
inline void AddEntry(const LzwTables& t, const uint8_t* w, long prevCode, size_t prevAt, bool prevCopies, long freeEnt,
                     uint8_t finChar) {
  t.Prefix[freeEnt] = static_cast<uint16_t>(prevCode);
  t.Suffix[freeEnt] = finChar;
  const LzwEntry& old = t.Entries[prevCode];
  bool fixed = prevCopies && freeEnt != kClear;
  t.Entries[freeEnt] = {fixed ? w + prevAt : nullptr, std::min<uint32_t>(old.Length, UINT32_MAX - 1) + 1, old.First,
                        fixed};
}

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
  if (widthByte) {
    int width = in.GetByte();
    if (width < 0) return ArcError::None;
    if (width != maxBits) return ArcError::CorruptData;
  }
  DynamicLzwTables tableStore(maxBits);
  const LzwTables tables = tableStore.View();
  LzwEntry* const entries = tables.Entries;
  const long maxMaxCode = tableStore.Size;
  LzwWindow window(out.Bound(), tables.MaxSteps);
  uint8_t* const w = window.Bytes.get();
  long topEnt = 0;  // entries above 255 made before the last clear end here; with freeEnt, all ever made
  size_t fill = 0, sent = 0;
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
  long oldCode = next();
  if (oldCode < 0) return ArcError::None;
  if (oldCode >= 256) return ArcError::CorruptData;
  uint8_t finChar = static_cast<uint8_t>(oldCode);
  size_t prevAt = 0, prevSize = 1;  // the previous string in the window
  bool prevCopies = true;           // and whether entries built on it may be copied
  w[fill++] = finChar;
  size_t checkAt = std::min(kStreamBlock, window.RoomEnd);  // where the window next needs passing on
  for (;;) {
    long code = next();
    if (code < 0) return FinishLzw(out, w + sent, fill - sent, ArcError::None);
    if (code == kClear) {
      codes.width = 9;
      maxCode = (1L << 9) - 1;
      codes.restart = true;
      topEnt = std::max(topEnt, freeEnt);
      freeEnt = kClear;  // the next literal's entry is a dummy in slot 256
      code = codes.Get();
      if (code < 0) return FinishLzw(out, w + sent, fill - sent, ArcError::None);
    }
    if (fill >= checkAt) {
      if (fill - sent >= kStreamBlock || fill > window.RoomEnd) {
        if (!out.PutBlock(w + sent, fill - sent)) return ArcError::None;
        sent = fill;
      }
      if (fill > window.RoomEnd) {  // keep the newer half of the history
        topEnt = std::max(topEnt, freeEnt);
        size_t drop = SlideWindow(w, fill, window.History, entries, topEnt);
        fill -= drop;
        sent -= drop;
        prevAt -= drop;
      }
      checkAt = std::min(sent + kStreamBlock, window.RoomEnd);
    }
    uint8_t* at = w + fill;
    size_t size;
    if (code < freeEnt && entries[code].From) {
      const LzwEntry& e = entries[code];
      size = e.Length;
      CopyString(at, e.From, size);
      finChar = e.First;
    } else {
      WalkedString walked = WalkString(tables, w, oldCode, prevAt, prevSize, prevCopies, finChar, code, freeEnt, at);
      if (walked.Size == 0) return FinishLzw(out, w + sent, fill - sent, ArcError::CorruptData);
      size = walked.Size;
      finChar = walked.First;
    }
    if (freeEnt < maxMaxCode) AddEntry(tables, w, oldCode, prevAt, prevCopies, freeEnt++, finChar);
    prevCopies = entries[code].Fixed;
    prevAt = fill;
    prevSize = size;
    fill += size;
    oldCode = code;
  }
}

}  // namespace arc
