// The header bytes are written here from the stored layout, byte by byte, not from the record,
// so that a field read from the wrong offset or in the wrong byte order fails.
#include "formats/arc_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 1Ah, method, "NAME.TXT" NUL-padded with junk after the NUL, compressed size 01020304h,
// date 1122h, time 3344h, CRC 5566h, original size 0A0B0C0Dh.
Bytes Header(std::uint8_t method) {
  Bytes bytes = {0x1A, method, 'N', 'A', 'M', 'E', '.', 'T', 'X', 'T', 0, 'J', 'U', 'N', 'K'};
  const Bytes rest = {0x04, 0x03, 0x02, 0x01, 0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x0D, 0x0C, 0x0B, 0x0A};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

Bytes Prefix(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(ArcHeaders, DecodesEachLayoutByItsMethod) {
  const struct {
    const char* What;
    Bytes Data;
    std::size_t Length;          // what the decoder says the header takes
    std::uint32_t OriginalSize;  // when it is a member
  } cases[] = {
      {"crunched", Header(8), 29, 0x0A0B0C0D},
      {"old stored: no original size", Prefix(Header(1), 25), 25, 0x01020304},
      {"foreign: its extra bytes are the caller's", Header(0x82), 29, 0x0A0B0C0D},
      {"end marker", {0x1A, 0x00}, 2, 0},
      {"one byte short", Prefix(Header(2), 28), 0, 0},
      {"old stored, one byte short", Prefix(Header(1), 24), 0, 0},
      {"a marker alone", {0x1A}, 0, 0},
  };
  for (const auto& c : cases) {
    ArcHeader header;
    ASSERT_EQ(DecodeArcHeader(c.Data.data(), c.Data.size(), header), c.Length) << c.What;
    if (c.Length < 25) continue;
    EXPECT_EQ(header.Marker, 0x1A) << c.What;
    EXPECT_EQ(header.Method, c.Data[1]) << c.What;
    EXPECT_EQ(std::string(header.Name, ArcNameLength(header)), "NAME.TXT") << c.What;
    EXPECT_EQ(header.CompressedSize, 0x01020304u) << c.What;
    EXPECT_EQ(header.Date, 0x1122) << c.What;
    EXPECT_EQ(header.Time, 0x3344) << c.What;
    EXPECT_EQ(header.Crc, 0x5566) << c.What;
    EXPECT_EQ(header.OriginalSize, c.OriginalSize) << c.What;
  }
}

TEST(ArcHeaders, NameStopsAtTwelveWithoutANul) {
  Bytes bytes = Header(2);
  for (int i = 2; i < 15; ++i) bytes[i] = 'A';  // all 13 bytes of the field, no NUL
  ArcHeader header;
  ASSERT_EQ(DecodeArcHeader(bytes.data(), bytes.size(), header), 29u);
  EXPECT_EQ(ArcNameLength(header), 12u);
}

TEST(ArcHeaders, TrailerHeads) {
  const Bytes record = {0xFE, 0x02, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  PakRecordHead head;
  ASSERT_TRUE(DecodePakRecordHead(record.data(), head));
  EXPECT_EQ(head.Type, 2);
  EXPECT_EQ(head.FileNumber, 0x1234);
  EXPECT_EQ(head.Length, 0x12345678u);
  const Bytes notRecord = {0x1A, 0x02, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(DecodePakRecordHead(notRecord.data(), head));

  const Bytes tail = {'P', 'K', 0xAA, 0x55, 0x10, 0x20, 0x30, 0x00};
  std::uint32_t descriptor = 0;
  ASSERT_TRUE(DecodePkpakTail(tail.data(), descriptor));
  EXPECT_EQ(descriptor, 0x302010u);
  const Bytes notTail = {'P', 'K', 0x55, 0xAA, 0x10, 0x20, 0x30, 0x00};
  EXPECT_FALSE(DecodePkpakTail(notTail.data(), descriptor));
}

}  // namespace
