// Damaged archives and corrupt streams: a clear error, never a crash or a hang.
#include <gtest/gtest.h>

#include "arc_test_support.h"

namespace {

using namespace arc;
using arctest::Bytes;
using arctest::TempDir;

ArcError OpenBytes(const TempDir& dir, const Bytes& bytes, ArcArchive& archive) {
  std::string path = dir.Path("bad.arc");
  arctest::WriteBytes(path, bytes);
  return OpenArcArchive(path, archive);
}

TEST(BadArchive, DamagedContainersGiveTheirError) {
  TempDir dir;
  Bytes good = arctest::ReadBytes(arctest::Sample("cpm.arc"));
  ASSERT_GT(good.size(), 100u);
  Bytes notArc = good;
  notArc[0] = 'P';
  Bytes hugeSize = good;
  hugeSize[18] = 0x7F;  // first member's compressed size far past the end
  Bytes junkAfterMember = good;
  uint32_t firstSize = good[15] | (good[16] << 8) | (good[17] << 16) | (good[18] << 24);
  junkAfterMember[kHeaderSize + firstSize] = 'X';  // where the second header should be
  struct Case {
    const char* name;
    Bytes bytes;
    ArcError expected;
  } cases[] = {
      {"empty", {}, ArcError::NotArchive},
      {"first byte not 1Ah", notArc, ArcError::NotArchive},
      {"cut inside the first header", Bytes(good.begin(), good.begin() + 20), ArcError::Truncated},
      {"cut inside the first data", Bytes(good.begin(), good.begin() + 200), ArcError::Truncated},
      {"size past the end", hugeSize, ArcError::Truncated},
      {"junk where a header belongs", junkAfterMember, ArcError::BadHeader},
  };
  for (const Case& c : cases) {
    ArcArchive archive;
    EXPECT_EQ(OpenBytes(dir, c.bytes, archive), c.expected) << c.name;
    EXPECT_EQ(archive.Fd, -1) << c.name;
  }
}

TEST(BadArchive, EveryTruncationIsAnErrorOrAShorterValidArchive) {
  TempDir dir;
  Bytes good = arctest::ReadBytes(arctest::Sample("cpm.arc"));
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ArcArchive archive;
    ArcError error = OpenBytes(dir, Bytes(good.begin(), good.begin() + cut), archive);
    if (error != ArcError::None) continue;
    // Cut exactly between members: the members before the cut are whole.
    EXPECT_FALSE(archive.Directory.HasEndMarker) << cut;
    for (size_t i = 0; i < archive.Directory.Members.size(); ++i)
      EXPECT_EQ(TestMember(archive, i), ArcError::None) << cut;
  }
}

TEST(BadArchive, UnknownMethodIsListedButNotExtracted) {
  TempDir dir;
  Bytes bytes = arctest::ReadBytes(arctest::Sample("store.arc"));
  bytes[1] = 0x42;
  ArcArchive archive;
  ASSERT_EQ(OpenBytes(dir, bytes, archive), ArcError::None);
  ASSERT_EQ(archive.Directory.Members.size(), 1u);
  EXPECT_EQ(TestMember(archive, 0), ArcError::UnknownMethod);
}

// Each sample with bytes of its compressed data changed: never a success, never a crash.
class CorruptStream : public testing::TestWithParam<const char*> {};

TEST_P(CorruptStream, IsReportedAsAnError) {
  TempDir dir;
  Bytes good = arctest::ReadBytes(arctest::Sample(GetParam()));
  ArcArchive original;
  ASSERT_EQ(OpenArcArchive(arctest::Sample(GetParam()), original), ArcError::None);
  const ArcMember& m = original.Directory.Members[0];
  const uint64_t size = m.Header.CompressedSize;
  // The last byte may hold padding bits only; the one before it is data in every method.
  for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{5}, size / 3, size / 2, size - 2}) {
    for (int mask : {0x01, 0x80, 0xFF}) {
      Bytes bad = good;
      bad[m.DataOffset() + offset] ^= static_cast<uint8_t>(mask);
      ArcArchive archive;
      ASSERT_EQ(OpenBytes(dir, bad, archive), ArcError::None);
      ArcError error = TestMember(archive, 0, "SECRET");
      EXPECT_NE(error, ArcError::None) << "offset " << offset << " mask " << mask;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, CorruptStream,
                         testing::Values("store.arc", "cpm.arc", "crunch.arc", "squashed.arc", "license_cypted.arc",
                                         "license_crushed.pak", "license.pak"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(CorruptStream, RandomBytesNeverOverrunTheStatedSize) {
  for (unsigned method = 1; method <= 11; ++method) {
    for (uint32_t seed = 0; seed < 64; ++seed) {
      Bytes junk = arctest::RandomData(64 + seed * 37, seed * 11 + method);
      if (seed % 4 == 0 && junk.size() > 3) {  // plausible headers for the table methods
        junk[0] = static_cast<uint8_t>(seed % 200);
        junk[1] = 0;
        junk[2] = 10;
      }
      uint64_t produced = 0;
      size_t at = 0;
      DecodeResult r = DecodeMember(
          method,
          [&](uint8_t* data, size_t want) -> long {
            size_t n = std::min(want, junk.size() - at);
            std::copy_n(junk.begin() + static_cast<long>(at), n, data);
            at += n;
            return static_cast<long>(n);
          },
          5000,
          [&](const uint8_t*, size_t n) {
            produced += n;
            return true;
          });
      EXPECT_LE(produced, 5000u) << "method " << method;
      EXPECT_EQ(r.Produced, produced);
    }
  }
}

// Data that go on past the size the header states are damaged, not cut short quietly: the
// output ends at that size and the decode fails. One byte short of the data fails too, and the
// exact size still decodes (a stream may end exactly on its bound).
TEST(CorruptStream, DataLongerThanTheStatedSizeFail) {
  const Bytes plain = arctest::TextData(100000);
  for (unsigned method : {MethodStored, MethodPacked, MethodSqueezed, MethodCrunched, MethodSquashed}) {
    const Bytes compressed = arctest::Encode(method, plain);
    Bytes out;
    EXPECT_EQ(arctest::Decode(method, compressed, plain.size(), out), ArcError::None) << method;
    EXPECT_EQ(out, plain) << method;
    for (uint64_t stated : {uint64_t{0}, uint64_t{10}, uint64_t{plain.size() - 1}}) {
      EXPECT_EQ(arctest::Decode(method, compressed, stated, out), ArcError::SizeMismatch)
          << "method " << method << ", " << stated << " bytes stated";
      EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + static_cast<long>(stated))) << method;
    }
  }
}

TEST(BadPassword, WrongPasswordsFailTheTestOfEveryMethod) {
  TempDir dir;
  // Text with runs of blanks: every method, packing too, beats storing it.
  arctest::WriteBytes(dir.Path("t.txt"), arctest::ReadBytes(arctest::Sample("LICENSE")));
  for (unsigned method : {MethodPacked, MethodSqueezed, MethodCrunched, MethodSquashed}) {
    ArcWritePlan plan;
    plan.Methods = MethodBit(method);
    plan.Password = "RIGHT";
    ArcWriteEntry e;
    e.HostPath = dir.Path("t.txt");
    e.Name = "T.TXT";
    PlanAddFile(plan, e);
    std::string path = dir.Path("p.arc");
    ASSERT_EQ(CommitArcWrite(plan, nullptr, path), ArcError::None);
    ArcArchive a;
    ASSERT_EQ(OpenArcArchive(path, a), ArcError::None);
    ASSERT_EQ(a.Directory.Members[0].Header.Method, method);
    EXPECT_EQ(TestMember(a, 0, "RIGHT"), ArcError::None);
    EXPECT_NE(TestMember(a, 0, "WRONG"), ArcError::None) << method;
    EXPECT_NE(TestMember(a, 0), ArcError::None) << method;
  }
}

}  // namespace
