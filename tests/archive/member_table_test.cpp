#include "archive/member_table.h"

#include <gtest/gtest.h>

#include <utility>

#include "archive_fixture.h"

namespace {

using namespace archive_test;

class MemberTableStores : public ArchiveFixture {};

TEST_F(MemberTableStores, SizedByTheLimitInForceFromTheDosHeap) {
  HeapInit();
  MemberTable = MemberStore{};
  Settings.MemberLimitInUse = 800;
  const std::uint32_t before = MemAvail();
  ASSERT_TRUE(AllocateMemberTable());
  EXPECT_EQ(MemberTable.Limit, 800);
  EXPECT_EQ(before - MemAvail(), 800u * 30 + 800u * 65 + 800u);
  // The limit in force is fixed at allocation; a later change of the setting does not resize.
  Settings.MemberLimitInUse = 5;
  EXPECT_EQ(MemberTable.Limit, 800);

  // Past the DOS machine's 800 the stores live in the host's memory: the heap keeps what it had.
  HeapInit();
  const std::uint32_t heapFree = MemAvail();
  Settings.MemberLimitInUse = 801;
  ASSERT_TRUE(AllocateMemberTable());
  EXPECT_EQ(MemberTable.Limit, 801);
  EXPECT_EQ(MemAvail(), heapFree);
  MemberTable.Tags[800] = 1;  // the last slot is there

  // Out of range limits from a damaged settings block.
  for (const auto& [setting, limit] : {std::pair<int, int>{0, 1}, {32768, 32767}, {60000, 32767}}) {
    Settings.MemberLimitInUse = std::uint16_t(setting);
    ASSERT_TRUE(AllocateMemberTable());
    EXPECT_EQ(MemberTable.Limit, limit) << setting;
  }

  // A heap that cannot hold the stores keeps nothing of them.
  HeapInit(800 * 30 + 100);
  MemberTable = MemberStore{};
  Settings.MemberLimitInUse = 800;
  const std::uint32_t free = MemAvail();
  EXPECT_FALSE(AllocateMemberTable());
  EXPECT_EQ(MemberTable.Headers, nullptr);
  EXPECT_EQ(MemAvail(), free);
}

TEST_F(MemberTableStores, SlotsAreByteExactAndDateTimeOrdersByDateFirst) {
  MemberTable.IsZip = true;
  ZipMember(2).Date = 0x1234;
  ZipMember(2).Time = 0xABCD;
  EXPECT_EQ(MemberTable.Headers[30 + 10], 0xCD);
  EXPECT_EQ(MemberTable.Headers[30 + 12], 0x34);
  EXPECT_EQ(MemberDateTime(2), 0x1234ABCDu);
  MemberTable.IsZip = false;
  ArcMember(2).Date = 0x1111;
  ArcMember(2).Time = 0x2222;
  EXPECT_EQ(MemberTable.Headers[29 + 19], 0x11);
  EXPECT_EQ(MemberTable.Headers[29 + 21], 0x22);
  EXPECT_GT(MemberDateTime(2), std::uint32_t(0x1110FFFF));
}

}  // namespace
