// Every encoder and decoder on data of the shapes that break codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "arc_huffman.h"
#include "arc_test_support.h"
#include "old_crunch_encoder.h"

namespace {

using namespace arc;
using arctest::Bytes;

struct DataCase {
  const char* name;
  Bytes (*make)();
};

// The method itself prints as its number; a data case by its name, never as bytes.
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

Bytes Runs() {
  Bytes b(300, 0x90);            // 90h runs are never packed
  b.insert(b.end(), 1000, 'A');  // runs longer than 255
  for (int i = 0; i < 50; ++i) b.insert(b.end(), {0x90, 'B', 'B', 'B', 0x90, 0x90});
  b.insert(b.end(), 2, 0);
  return b;
}

const DataCase kData[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return Bytes{0x90}; }},
    {"Runs", Runs},
    {"Text100K", [] { return arctest::TextData(100000); }},
    {"Random70K", [] { return arctest::RandomData(70000, 1); }},
    // Long enough for the LZW tables to fill and be cleared by the ratio check.
    {"Text2M",
     [] {
       Bytes b = arctest::TextData(1 << 20);
       Bytes r = arctest::RandomData(1 << 20, 2);
       b.insert(b.end(), r.begin(), r.end());
       return b;
     }},
};

class EncoderRoundTrip : public testing::TestWithParam<std::tuple<unsigned, DataCase>> {};

TEST_P(EncoderRoundTrip, DecodesToTheInput) {
  auto [method, data] = GetParam();
  Bytes plain = data.make();
  Bytes coded = arctest::Encode(method, plain);
  Bytes back;
  ASSERT_EQ(arctest::Decode(method, coded, plain.size(), back), ArcError::None);
  EXPECT_TRUE(back == plain);
}

INSTANTIATE_TEST_SUITE_P(Methods, EncoderRoundTrip,
                         testing::Combine(testing::Values(MethodStored, MethodPacked, MethodSqueezed, MethodCrunched,
                                                          MethodSquashed),
                                          testing::ValuesIn(kData)),
                         [](const auto& info) {
                           return std::string(MethodName(std::get<0>(info.param))) +
                                  std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class OldCrunchRoundTrip : public testing::TestWithParam<std::tuple<unsigned, DataCase>> {};

TEST_P(OldCrunchRoundTrip, DecodesToTheInput) {
  auto [method, data] = GetParam();
  Bytes plain = data.make();
  Bytes back;
  ASSERT_EQ(arctest::Decode(method, arctest::OldCrunchEncode(method, plain), plain.size(), back), ArcError::None);
  EXPECT_TRUE(back == plain);
}

INSTANTIATE_TEST_SUITE_P(Methods, OldCrunchRoundTrip,
                         testing::Combine(testing::Values(MethodCrunched5, MethodCrunched6, MethodCrunched7),
                                          testing::ValuesIn(kData)),
                         [](const auto& info) {
                           return "Method" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

struct RleCase {
  Bytes plain, packed;
};

TEST(Packing, RunsAndLiteral90h) {
  const RleCase cases[] = {
      {{'A', 'A'}, {'A', 'A'}},
      {{'A', 'A', 'A'}, {'A', 0x90, 3}},
      {{0x90}, {0x90, 0}},
      {{0x90, 0x90, 0x90}, {0x90, 0, 0x90, 0, 0x90, 0}},
      {Bytes(300, 'A'), {'A', 0x90, 255, 'A', 0x90, 45}},
      {{'A', 0x90, 'A', 'A', 'A'}, {'A', 0x90, 0, 'A', 0x90, 3}},
  };
  for (const RleCase& c : cases) {
    EXPECT_EQ(arctest::Encode(MethodPacked, c.plain), c.packed);
    Bytes back;
    EXPECT_EQ(arctest::Decode(MethodPacked, c.packed, c.plain.size(), back), ArcError::None);
    EXPECT_EQ(back, c.plain);
  }
}

TEST(Squeezing, CodesStayWithin16BitsAndSizeFollowsTheTree) {
  // Fibonacci weights make the plain Huffman tree 30 levels deep.
  std::array<uint64_t, kSqueezeSymbols> weights{};
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 30; ++s) {
    weights[s] = a;
    uint64_t next = a + b;
    a = b;
    b = next;
  }
  SqueezeTree tree = BuildSqueezeTree(weights);
  int longest = 0;
  for (int s = 0; s < kSqueezeSymbols; ++s) longest = std::max<int>(longest, tree.length[s]);
  EXPECT_LE(longest, kMaxSqueezeBits);
  EXPECT_GT(longest, 8);

  Bytes plain;
  for (int s = 0; s < 20; ++s) plain.insert(plain.end(), weights[s], static_cast<uint8_t>(s * 3));
  Bytes coded = arctest::Encode(MethodSqueezed, plain);
  Bytes back;
  ASSERT_EQ(arctest::Decode(MethodSqueezed, coded, plain.size(), back), ArcError::None);
  EXPECT_TRUE(back == plain);
  size_t nodes = coded[0] | (coded[1] << 8);
  EXPECT_GE(coded.size(), 2 + 4 * nodes + 1);
}

// Codes of every length up to 16 bits, cut short anywhere: what comes out is the start of the
// data (every whole code before the cut), never a wrong byte.
TEST(Squeezing, CutStreamsGiveTheStartOfTheirData) {
  Bytes plain;
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 22; ++s) {
    plain.insert(plain.end(), a, static_cast<uint8_t>(s * 7 + 1));
    uint64_t next = a + b;
    a = b;
    b = next;
  }
  std::mt19937 random(3);
  std::shuffle(plain.begin(), plain.end(), random);  // no runs for RLE90 to take
  Bytes coded = arctest::Encode(MethodSqueezed, plain);
  size_t header = 2 + 4 * size_t(coded[0] | (coded[1] << 8));
  size_t last = 0, lastCut = header;
  // Every cut near the start and the end, some in between.
  for (size_t cut = header; cut <= coded.size(); cut += cut < header + 64 || cut + 64 > coded.size() ? 1 : 61) {
    Bytes back;
    ArcError error =
        arctest::Decode(MethodSqueezed, Bytes(coded.begin(), coded.begin() + long(cut)), plain.size(), back);
    ASSERT_EQ(error, back.size() == plain.size() ? ArcError::None : ArcError::SizeMismatch) << cut;
    ASSERT_TRUE(std::equal(back.begin(), back.end(), plain.begin())) << cut;
    ASSERT_GE(back.size(), last) << cut;
    ASSERT_LE(back.size(), last + 8 * (cut - lastCut)) << cut;  // a code takes a bit or more
    last = back.size();
    lastCut = cut;
  }
  EXPECT_EQ(last, plain.size());
}

TEST(Squeezing, EmptyStreamIsJustTheEnd) {
  Bytes coded = arctest::Encode(MethodSqueezed, {});
  EXPECT_EQ(coded, (Bytes{0, 0}));
  Bytes back;
  EXPECT_EQ(arctest::Decode(MethodSqueezed, coded, 0, back), ArcError::None);
}

TEST(Garbling, RestartsPerMemberAndContinuesAcrossPieces) {
  Bytes plain = arctest::TextData(1000);
  Bytes whole = plain;
  GarbleBytes(whole.data(), whole.size(), "SECRET", 0);
  EXPECT_EQ(whole[0], plain[0] ^ 'S');
  EXPECT_EQ(whole[7], plain[7] ^ 'E');
  Bytes pieces = plain;
  GarbleBytes(pieces.data(), 333, "SECRET", 0);
  GarbleBytes(pieces.data() + 333, pieces.size() - 333, "SECRET", 333);
  EXPECT_EQ(pieces, whole);
  GarbleBytes(whole.data(), whole.size(), "SECRET", 0);
  EXPECT_EQ(whole, plain);
}

}  // namespace

// Random data clears the crunching table about every 6 KB once it is full: 14 MB clears it
// some 2400 times, past the point where the encoder's table generations start again.
TEST(Crunching, RoundTripsThroughThousandsOfTableClears) {
  Bytes plain = arctest::RandomData(14 << 20, 3);
  Bytes coded = arctest::Encode(MethodCrunched, plain);
  Bytes back;
  ASSERT_EQ(arctest::Decode(MethodCrunched, coded, plain.size(), back), ArcError::None);
  EXPECT_TRUE(back == plain);
}

namespace {

// 9-bit codes, least significant bit first, each block padded to its 9 bytes but the last.
Bytes PackNineBitBlocks(const std::vector<std::vector<int>>& blocks) {
  Bytes out;
  for (size_t b = 0; b < blocks.size(); ++b) {
    Bytes block(9, 0);
    size_t bit = 0;
    for (int code : blocks[b])
      for (int i = 0; i < 9; ++i, ++bit)
        if (code >> i & 1) block[bit / 8] |= static_cast<uint8_t>(1 << (bit % 8));
    if (b + 1 == blocks.size()) block.resize((bit + 7) / 8);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace

// After a clear, a code equal to the next free one makes the dummy in slot 256 chain into an
// entry of the old table; when that entry is rewritten, the string of 256 changes with it.
TEST(Squashing, SlotAfterClearFollowsItsRewrittenChain) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> blocks;
    ArcError error;
    const char* plain;
  } kCases[] = {
      // 256 = "BA"+"B" when made and 257 = 256+"C"; 258 becomes "CD", so 257 reads "CDBC".
      {"Rewritten", {{'A', 'B', 257, 258, 256}, {256, 'C', 'D', 257}}, ArcError::None, "ABABBABABCDCDBC"},
      // 256 chains to 257, which is rewritten to chain back to 256: a loop.
      {"Loop", {{'A', 'B', 257, 256}, {256, 'C', 257}}, ArcError::CorruptData, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes back;
    std::string want = c.plain ? c.plain : "";
    ArcError error = arctest::Decode(MethodSquashed, PackNineBitBlocks(c.blocks), c.plain ? want.size() : 100, back);
    EXPECT_EQ(error, c.error);
    if (c.plain) {
      EXPECT_EQ(std::string(back.begin(), back.end()), want);
    }
  }
}

// Text keeps the tables full without a clear over megabytes, so strings made early are used
// long after they have left the decoder's window.
TEST(Crunching, StringsOlderThanTheWindowStillDecode) {
  Bytes plain = arctest::TextData(11 << 20);
  for (unsigned method : {MethodCrunched, MethodSquashed}) {
    SCOPED_TRACE(MethodName(method));
    Bytes coded = arctest::Encode(method, plain);
    Bytes back;
    ASSERT_EQ(arctest::Decode(method, coded, plain.size(), back), ArcError::None);
    EXPECT_TRUE(back == plain);
  }
}
