// Pieces deflated one by one and joined must read as one deflate stream: every piece but the
// last loses its final block and ends on a byte boundary, whatever bit its last block ended on.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "zip/pack_jobs.h"
#include "zip_test_support.h"

namespace {

// Inflates a raw deflate stream; the stream must end exactly at the last byte.
bool InflateWhole(const std::vector<uint8_t>& packed, std::string& plain) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  plain.clear();
  char buffer[1 << 16];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    plain.append(buffer, sizeof buffer - z.avail_out);
  } while (rc == Z_OK);
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

TEST(PackPieces, JoinedPiecesInflateToTheirBytesAtEveryLevel) {
  // Text pieces of many lengths end their last block on every bit of a byte; noise is stored
  // (already byte-aligned); a run packs to a few bytes; a single byte and a last piece of text.
  std::vector<std::string> pieces;
  for (unsigned i = 0; i < 24; ++i) pieces.push_back(TextData(20000 + 997 * i, 40 + i));
  pieces.push_back(BinaryData(300000, 7));
  pieces.push_back(std::string(500000, 'a'));
  pieces.push_back("z");
  pieces.push_back(StructuredBinary(100000, 8));
  pieces.push_back(TextData(5000, 9));
  std::string whole;
  for (const std::string& p : pieces) whole += p;

  z_stream inflater{};
  ASSERT_EQ(inflateInit2(&inflater, -MAX_WBITS), Z_OK);
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    ASSERT_NE(compressor, nullptr);
    std::vector<uint8_t> joined, out;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto* in = reinterpret_cast<const uint8_t*>(pieces[i].data());
      ASSERT_TRUE(DeflateJoinablePiece(compressor, inflater, in, pieces[i].size(), i + 1 == pieces.size(), out)) << i;
      joined.insert(joined.end(), out.begin(), out.end());
    }
    libdeflate_free_compressor(compressor);
    std::string plain;
    EXPECT_TRUE(InflateWhole(joined, plain));
    EXPECT_TRUE(plain == whole) << "inflated " << plain.size() << " of " << whole.size() << " bytes";
  }
  inflateEnd(&inflater);
}

size_t LibdeflateSize(const std::string& data, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  size_t n = libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return n;
}

size_t ZlibSize(const std::string& data, int level) { return RawDeflate(data, level).size(); }

TEST(PackLevels, NumericTextPacksNoLargerThanZlibAtTheSameLevel) {
  // Counting lines, as seq prints them: libdeflate's lazy parsers pack these about a sixth
  // larger than zlib does at levels 3 to 9.
  std::string numbers;
  for (int i = 1; i <= 100000; ++i) numbers += std::to_string(i) + "\n";
  const auto* bytes = reinterpret_cast<const uint8_t*>(numbers.data());
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const int chosen = LibdeflateLevelFor(bytes, numbers.size(), level);
    EXPECT_LE(LibdeflateSize(numbers, chosen), ZlibSize(numbers, level)) << "libdeflate level " << chosen;
  }
  // Ordinary text, prose of lower-case words only, and binary data keep the usual, faster
  // level.
  std::string words;
  for (unsigned i = 0; words.size() < 300000; ++i) {
    words += std::string("etaoinshrdlucmfwypvbgkqjxz").substr(i * 7 % 23, 2 + i * 5 % 7);
    words += i % 11 == 10 ? "\r\n" : " ";
  }
  for (const std::string& data : {TextData(300000, 3), words, StructuredBinary(300000, 4), std::string("7")}) {
    for (int level : {2, 6, 9}) {
      EXPECT_EQ(LibdeflateLevelFor(reinterpret_cast<const uint8_t*>(data.data()), data.size(), level),
                LibdeflateLevel(level));
    }
  }
}

}  // namespace
