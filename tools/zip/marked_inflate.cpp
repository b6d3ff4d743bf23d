#include "zip/marked_inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Bits in the order deflate packs them, read from a fixed span; past its end they read as zero,
// so the callers check the position against the end wherever it matters.
struct Bits {
  const uint8_t* data;
  size_t size;
  uint64_t pos;
  uint64_t Peek() const {
    size_t at = static_cast<size_t>(pos >> 3);
    uint64_t v = 0;
    if (at + 8 <= size) {
      std::memcpy(&v, data + at, 8);
    } else if (at < size) {
      std::memcpy(&v, data + at, size - at);
    }
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v >> (pos & 7);
  }
  uint32_t Get(unsigned n) {
    uint32_t v = static_cast<uint32_t>(Peek() & ((uint64_t{1} << n) - 1));
    pos += n;
    return v;
  }
};

enum class CodeKind { Lengths, Literals, Distances };

// A canonical prefix code: codes up to FastBits long through one table, longer ones bit by bit.
// Accepts what zlib's table builder accepts: complete codes; an incomplete code only when its
// longest length is 1 (not for the code-length code); no code at all only for distances (any
// distance then is an error, as in zlib).
struct Huffman {
  static constexpr unsigned FastBits = 10;
  uint16_t count[16];
  uint16_t symbols[288];
  uint16_t fast[1u << FastBits];  // symbol << 4 | length; 0: longer code or none

  bool Build(const uint8_t* lengths, unsigned n, CodeKind kind, bool withTable) {
    std::memset(count, 0, sizeof count);
    for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    unsigned max = 15;
    while (max > 0 && count[max] == 0) --max;
    if (max == 0 && kind != CodeKind::Distances) return false;
    int left = 1;
    for (unsigned len = 1; len <= 15; ++len) {
      left = (left << 1) - count[len];
      if (left < 0) return false;
    }
    if (max > 0 && left > 0 && (kind == CodeKind::Lengths || max != 1)) return false;
    if (!withTable) return true;
    uint16_t offset[16];
    offset[1] = 0;
    for (unsigned len = 1; len < 15; ++len) offset[len + 1] = static_cast<uint16_t>(offset[len] + count[len]);
    for (unsigned i = 0; i < n; ++i)
      if (lengths[i] != 0) symbols[offset[lengths[i]]++] = static_cast<uint16_t>(i);
    std::memset(fast, 0, sizeof fast);
    unsigned code = 0, index = 0;
    for (unsigned len = 1; len <= FastBits && len <= max; ++len) {
      for (unsigned k = 0; k < count[len]; ++k, ++code, ++index) {
        unsigned reversed = 0;
        for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        for (unsigned j = reversed; j < (1u << FastBits); j += 1u << len)
          fast[j] = static_cast<uint16_t>(symbols[index] << 4 | len);
      }
      code <<= 1;
    }
    return true;
  }
  // The symbol whose code starts v, its length added to used; -1 where no code matches.
  int DecodeFrom(uint64_t v, unsigned& used) const {
    if (uint16_t e = fast[v & ((1u << FastBits) - 1)]; e != 0) {
      used += e & 15;
      return e >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= 15; ++len) {
      code |= static_cast<int>((v >> (len - 1)) & 1);
      int n = count[len];
      if (code - first < n) {
        used += len;
        return symbols[index + code - first];
      }
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return -1;
  }
  int Decode(Bits& in) const {
    unsigned used = 0;
    int symbol = DecodeFrom(in.Peek(), used);
    in.pos += used;
    return symbol;
  }
};

constexpr uint8_t LengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads a dynamic block's header after its three type bits, with zlib's checks.
bool ReadDynamicHeader(Bits& in, uint64_t end, Huffman& literals, Huffman& distances, bool withTables) {
  unsigned nlen = in.Get(5) + 257, ndist = in.Get(5) + 1, ncode = in.Get(4) + 4;
  if (nlen > 286 || ndist > 30) return false;
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < ncode; ++i) codeLengths[LengthOrder[i]] = static_cast<uint8_t>(in.Get(3));
  Huffman lengthCode;
  if (!lengthCode.Build(codeLengths, 19, CodeKind::Lengths, true)) return false;
  uint8_t lengths[286 + 30];
  unsigned i = 0, total = nlen + ndist;
  while (i < total) {
    if (in.pos > end) return false;
    int symbol = lengthCode.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + in.Get(2);
    } else if (symbol == 17) {
      repeat = 3 + in.Get(3);
    } else {
      repeat = 11 + in.Get(7);
    }
    if (repeat > total - i) return false;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }
  if (lengths[256] == 0 || in.pos > end) return false;
  return literals.Build(lengths, nlen, CodeKind::Literals, withTables) &&
         distances.Build(lengths + nlen, ndist, CodeKind::Distances, withTables);
}

struct FixedCodes {
  Huffman literals, distances;
  FixedCodes() {
    uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    literals.Build(lengths, 288, CodeKind::Literals, true);
    std::memset(lengths, 5, 32);
    distances.Build(lengths, 32, CodeKind::Distances, true);
  }
};

enum class CodesEnd { EndOfBlock, Full, Bad };

CodesEnd DecodeCodes(Bits& in, uint64_t end, const Huffman& literals, const Huffman& distances, size_t cap,
                     MarkedOutput& out) {
  uint16_t* p = out.values;
  for (;;) {
    if (in.pos > end) return CodesEnd::Bad;
    // One look at 57 bits covers a whole match: codes of 15 and 15 bits, extras of 5 and 13.
    const uint64_t bits = in.Peek();
    unsigned used = 0;
    int symbol = literals.DecodeFrom(bits, used);
    if (symbol < 0) return CodesEnd::Bad;
    if (symbol < 256) {
      if (out.size >= cap) return CodesEnd::Full;
      p[out.size++] = static_cast<uint16_t>(symbol);
      in.pos += used;
      continue;
    }
    if (symbol == 256) {
      in.pos += used;
      return CodesEnd::EndOfBlock;
    }
    symbol -= 257;
    if (symbol >= 29) return CodesEnd::Bad;  // 286 and 287 exist only in the fixed code
    size_t length = LengthBase[symbol] + ((bits >> used) & ((1u << LengthExtra[symbol]) - 1));
    used += LengthExtra[symbol];
    int d = distances.DecodeFrom(bits >> used, used);
    if (d < 0 || d >= 30) return CodesEnd::Bad;
    size_t distance = DistanceBase[d] + ((bits >> used) & ((1u << DistanceExtra[d]) - 1));
    used += DistanceExtra[d];
    in.pos += used;
    size_t n = out.size;
    if (distance > n + DeflateWindow) return CodesEnd::Bad;
    if (length > cap || n > cap - length) return CodesEnd::Full;
    out.size = n + length;
    if (distance <= n && n - distance >= out.cleanFrom) {
      // From output that holds no marker: a plain copy (forward, as the runs overlap).
      for (size_t i = n; i < n + length; ++i) p[i] = p[i - distance];
      continue;
    }
    size_t lastMarker = 0;
    for (size_t i = n; i < n + length; ++i) {
      uint16_t value =
          i >= distance ? p[i - distance] : static_cast<uint16_t>(MarkerBase + DeflateWindow - (distance - i));
      p[i] = value;
      if (value >= MarkerBase) lastMarker = i + 1;
    }
    if (lastMarker != 0) out.cleanFrom = lastMarker;
  }
}

// A stored block's lengths at bit (its three header bits); the byte where its data start.
bool StoredLengthsAgree(const uint8_t* data, size_t size, uint64_t bit, size_t& dataAt, size_t& length) {
  size_t at = static_cast<size_t>((bit + 3 + 7) >> 3);
  if (at > size || size - at < 4) return false;
  unsigned len = data[at] | data[at + 1] << 8, nlen = data[at + 2] | data[at + 3] << 8;
  if (len != (~nlen & 0xFFFFu)) return false;
  dataAt = at + 4;
  length = len;
  return true;
}

// The cheap part of a dynamic header's check: counts in range and a complete code-length code.
bool DynamicHeaderLikely(const uint8_t* data, size_t size, uint64_t bit) {
  Bits in{data, size, bit};
  uint64_t v = in.Peek();
  if (((v >> 1) & 3) != 2 || ((v >> 3) & 31) > 29 || ((v >> 8) & 31) > 29) return false;
  unsigned ncode = static_cast<unsigned>((v >> 13) & 15) + 4;
  in.pos += 17;
  uint64_t lengths = in.Peek();
  unsigned kraft = 0;
  for (unsigned i = 0; i < ncode; ++i) {
    unsigned len = static_cast<unsigned>((lengths >> (3 * i)) & 7);
    if (len != 0) kraft += 128u >> len;
  }
  return kraft == 128;
}

bool DynamicHeaderValid(const uint8_t* data, size_t size, uint64_t bit) {
  if (!DynamicHeaderLikely(data, size, bit)) return false;
  Bits in{data, size, bit + 3};
  Huffman literals, distances;
  return ReadDynamicHeader(in, static_cast<uint64_t>(size) * 8, literals, distances, false);
}

// A stored block at bit whose lengths agree (one chance in 65,536 in random bytes, and such
// bytes are what stored blocks hold); what follows must be a stored block whose lengths agree
// too or a valid dynamic header. A final one must end the bytes given.
bool StoredBlockLikely(const uint8_t* data, size_t size, uint64_t bit) {
  size_t at = 0, length = 0;
  if (!StoredLengthsAgree(data, size, bit, at, length) || length > size - at) return false;
  if ((data[bit >> 3] >> (bit & 7) & 1) != 0) return at + length == size;
  if (length == size - at) return false;
  uint64_t next = static_cast<uint64_t>(at + length) * 8;
  unsigned type = (data[at + length] >> 1) & 3;
  if (type == 2) return DynamicHeaderValid(data, size, next);
  size_t nextAt = 0, nextLength = 0;
  return type == 0 && StoredLengthsAgree(data, size, next, nextAt, nextLength);
}

}  // namespace

MarkedStop DecodeMarked(const uint8_t* data, size_t size, uint64_t& bit, uint64_t limit, size_t cap,
                        MarkedOutput& out) {
  static const FixedCodes fixed;
  const uint64_t end = static_cast<uint64_t>(size) * 8;
  Bits in{data, size, bit};
  Huffman literals, distances;
  cap = std::min(cap, out.capacity);
  // Full keeps the whole blocks before bit only: what came of the block cut short goes.
  size_t atBoundary = out.size;
  auto full = [&] {
    out.size = atBoundary;
    out.cleanFrom = std::min(out.cleanFrom, atBoundary);
    return MarkedStop::Full;
  };
  for (;;) {
    if (in.pos + 3 > end) return MarkedStop::Bad;
    bool final = in.Get(1) != 0;
    unsigned type = in.Get(2);
    if (type == 0) {
      size_t at = 0, length = 0;
      if (!StoredLengthsAgree(data, size, in.pos - 3, at, length) || length > size - at) return MarkedStop::Bad;
      if (length > cap || out.size > cap - length) return full();
      std::copy(data + at, data + at + length, out.values + out.size);
      out.size += length;
      in.pos = static_cast<uint64_t>(at + length) * 8;
    } else if (type == 3) {
      return MarkedStop::Bad;
    } else {
      if (type == 2 && !ReadDynamicHeader(in, end, literals, distances, true)) return MarkedStop::Bad;
      const Huffman& lit = type == 1 ? fixed.literals : literals;
      const Huffman& dist = type == 1 ? fixed.distances : distances;
      CodesEnd result = DecodeCodes(in, end, lit, dist, cap, out);
      if (result == CodesEnd::Bad) return MarkedStop::Bad;
      if (result == CodesEnd::Full) return full();
      if (in.pos > end) return MarkedStop::Bad;
    }
    bit = in.pos;
    atBoundary = out.size;
    if (final) return MarkedStop::Final;
    if (bit >= limit) return MarkedStop::Limit;
    if (out.size - out.cleanFrom >= DeflateWindow) return MarkedStop::Clean;
  }
}

BlockStart FindBlockStart(const uint8_t* data, size_t size, uint64_t from, uint64_t to) {
  const uint64_t end = static_cast<uint64_t>(size) * 8;
  for (uint64_t bit = from; bit < to && bit + 3 <= end; ++bit) {
    uint64_t v = Bits{data, size, bit}.Peek();
    unsigned type = (v >> 1) & 3;
    // The counts first, the cheapest test: most bits fail it.
    if (type == 2 && ((v >> 3) & 31) <= 29 && ((v >> 8) & 31) <= 29 && DynamicHeaderValid(data, size, bit))
      return {bit, false};
    if (type == 0 && StoredBlockLikely(data, size, bit)) {
      // Zero padding makes the last bit of the stored header's byte read as the same block,
      // not final: the start a real non-final stored block is read from as well.
      uint64_t last = ((bit + 3 + 7) >> 3) * 8 - 3;
      bool plain = (data[last >> 3] >> (last & 7) & 7) == 0;
      return {plain ? last : bit, true};
    }
  }
  return {};
}
