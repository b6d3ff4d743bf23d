// Inflating one large deflate stream on every processor. The compressed data are cut into
// chunks; a worker per processor guesses where the first block after its chunk's start begins,
// decodes from there with the bytes before unknown (marked_inflate.h) until it has a clean
// 32 KB, and lets zlib go on with that as its window. The chunk ends at the first block
// boundary at or past the next chunk's start. The writer takes chunks in order and uses one
// only when it starts exactly where the one before ended; otherwise it inflates that stretch
// itself from the known end. A wrong guess costs time, never bytes, and damaged data end with
// the same results as inflating from the start on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zip/zip_layout.h"

// Reads n bytes of the compressed data at offset (from the data's start); false on a read error.
using CompressedReader = std::function<bool(uint64_t offset, uint8_t* to, size_t n)>;

struct ParallelInflateOptions {
  size_t chunkSize = 2u << 20;      // compressed bytes per chunk, at most
  unsigned threads = 2;             // workers
  size_t memoryBudget = 32u << 20;  // output the chunks in flight hold together, at most
};

// Inflates the raw deflate stream of compressedSize bytes to sink, in order and never past
// declaredSize ("damaged: larger than its declared size" at once). written and crc are what
// reached the sink; the caller checks them against the entry as for any member. What is held
// stays within the budget whatever the member's size: the chunks are cut smaller where the
// declared size says the data inflate far.
ZipReadStatus ParallelInflate(const CompressedReader& read, uint64_t compressedSize, uint64_t declaredSize,
                              const std::function<bool(const uint8_t*, size_t)>& sink,
                              const ParallelInflateOptions& options, uint64_t& written, uint32_t& crc,
                              std::string& problem);
