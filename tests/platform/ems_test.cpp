/*
 * Drives the expanded-memory calls through allocation, page mapping and release, then the start-up
 * mapping of MapEmsPages, then an absent manager. The fixture sets up a present manager with 12
 * pages and afterwards restores the default settings and page count, since the manager's state and
 * Settings are shared by the whole process. Data is written and read through the page frame, so a
 * check of kept data needs a page mapped, filled, displaced and mapped again.
 */
#include "platform/ems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/settings.h"

namespace {

class Ems : public ::testing::Test {
 protected:
  void SetUp() override { EmsConfigure(true, 12); }
  void TearDown() override {
    Settings = DefaultSettings();
    EmsConfigure(true, EmsDefaultPages);
  }
};

TEST_F(Ems, AllocateMapAndReleaseCountPagesAndKeepData) {
  EXPECT_TRUE(EmsPresent());
  EXPECT_EQ(EmsDriverVersion(), 0x40);
  EXPECT_EQ(EmsFreePages(), 12);
  std::uint16_t a = EmsAllocate(4);
  std::uint16_t b = EmsAllocate(4);
  ASSERT_NE(a, EmsError);
  ASSERT_NE(b, EmsError);
  EXPECT_NE(a, b);
  // Two grants of four leave 12 - 4 - 4 = 4 pages, so a request for 5 is refused just past the
  // limit.
  EXPECT_EQ(EmsFreePages(), 4);
  EXPECT_EQ(EmsAllocate(5), EmsError);  // more than are free
  EXPECT_EQ(EmsAllocate(0), EmsError);

  std::uint8_t* frame = EmsFrameAddress();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(EmsMapPage(a, 2, 0));
  std::memset(frame, 0xA2, EmsPageSize);
  ASSERT_TRUE(EmsMapPage(b, 2, 0));  // another page over it; a's data must survive
  std::memset(frame, 0xB2, EmsPageSize);
  // The same logical page comes back at another physical page: its bytes now start at 3 *
  // EmsPageSize, while b's page still fills the start of the frame.
  ASSERT_TRUE(EmsMapPage(a, 2, 3));
  EXPECT_EQ(frame[3 * EmsPageSize], 0xA2);
  EXPECT_EQ(frame[4 * EmsPageSize - 1], 0xA2);
  EXPECT_EQ(frame[0], 0xB2);

  EXPECT_FALSE(EmsMapPage(a, 4, 0));  // a has pages 0-3
  EXPECT_FALSE(EmsMapPage(a, 0, 4));  // four physical pages
  EXPECT_FALSE(EmsMapPage(999, 0, 0));

  EXPECT_TRUE(EmsRelease(a));
  EXPECT_FALSE(EmsRelease(a));
  EXPECT_EQ(EmsFreePages(), 8);
  EXPECT_TRUE(EmsRelease(b));
  EXPECT_EQ(EmsFreePages(), 12);
}

TEST_F(Ems, MapEmsPagesLaysTheFourPagesOutInOrderOnlyWhenInUse) {
  EmsHandle = EmsAllocate(4);
  EmsFrame = EmsFrameAddress();
  // All four pages are filled through physical page 0, so the last one, 0x10 + 3 = 0x13, is what
  // stays visible there.
  for (int page = 0; page < 4; ++page) {
    ASSERT_TRUE(EmsMapPage(EmsHandle, std::uint16_t(page), 0));
    std::memset(EmsFrame, 0x10 + page, EmsPageSize);
  }
  Settings.EmsInUse = 0;
  MapEmsPages();
  EXPECT_EQ(EmsFrame[0], 0x13);  // untouched without EmsInUse
  Settings.EmsInUse = 1;
  MapEmsPages();
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(EmsFrame[page * EmsPageSize], 0x10 + page);
    EXPECT_EQ(EmsFrame[(page + 1) * EmsPageSize - 1], 0x10 + page);
  }
}

TEST_F(Ems, AnAbsentManagerAnswersWithErrorValues) {
  EmsConfigure(false, 64);
  EXPECT_FALSE(EmsPresent());
  EXPECT_EQ(EmsFreePages(), EmsError);
  EXPECT_EQ(EmsFrameAddress(), nullptr);
  EXPECT_EQ(EmsAllocate(4), EmsError);
  EXPECT_EQ(EmsDriverVersion(), 0);
  EmsConfigure(true, 64, 0x32);
  EXPECT_EQ(EmsDriverVersion(), 0x32);
}

}  // namespace
