// A deflate decoder for data that start somewhere in the middle of a stream: the 32 KB before
// the start are unknown, so a copy from them writes a marker (which byte of that window) in
// place of the byte. Also the search for a bit where a block may begin. Both are as strict as
// zlib about what they accept (a start at a real block boundary decodes exactly as zlib would,
// or fails where zlib fails), and never read outside the bytes they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Output values below 256 are bytes; MarkerBase + i is byte i of the 32 KB window before.
constexpr uint16_t MarkerBase = 256;
constexpr size_t DeflateWindow = 32768;

// The values go to room the caller gives, once: decoding never allocates, and what the room
// held before is only overwritten.
struct MarkedOutput {
  uint16_t* values = nullptr;  // room for capacity values, size of them written
  size_t capacity = 0;
  size_t size = 0;
  size_t cleanFrom = 0;  // no marker at or after this index
  void Clear() { size = cleanFrom = 0; }
};

enum class MarkedStop {
  Clean,  // at a block boundary, the last 32 KB of output hold no marker
  Limit,  // at the first block boundary at or past the limit
  Final,  // the final block ended
  Full,   // more output than the cap
  Bad,    // not a valid deflate stream from this bit (or it runs past the bytes given)
};

// Decodes whole blocks of data[0, size) from bit on, appending to out, until one of the stops
// (Full past cap values or out's capacity); bit is left at the block boundary reached
// (meaningful for Clean, Limit, Final and Full: out then holds the whole blocks before it).
MarkedStop DecodeMarked(const uint8_t* data, size_t size, uint64_t& bit, uint64_t limit, size_t cap, MarkedOutput& out);

// How a block may begin at a bit.
struct BlockStart {
  uint64_t bit = UINT64_MAX;  // none found
  bool stored = false;
};
// The first bit in [from, to) where a block may begin: a dynamic-Huffman header that is fully
// valid (counts, code-length code, both codes, symbol 256 present), or a stored block whose
// lengths agree and whose successor looks valid as well.
BlockStart FindBlockStart(const uint8_t* data, size_t size, uint64_t from, uint64_t to);
