/*
 * Exercises the heap on a 1024-byte arena, small enough for every hole to be worked out by hand.
 * Sizes are rounded up to granules, and FreeMem is given the size that was asked for, not the
 * rounded one. Teardown sets up the default arena again for later tests.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { HeapInit(1024); }
  void TearDown() override { HeapInit(); }
};

TEST_F(Heap, FirstFitReusesTheLowestHoleThatFits) {
  void* a = GetMem(100);  // 104 in granules
  void* b = GetMem(200);
  void* c = GetMem(100);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(MemAvail(), 1024u - 104 - 200 - 104);

  FreeMem(a, 100);
  FreeMem(c, 100);
  // Two holes: 104 bytes at the bottom and the top remainder merged with c's block.
  EXPECT_EQ(MaxAvail(), 1024u - 104 - 200);
  EXPECT_EQ(GetMem(50), a);  // lowest hole first
  // The 50 bytes took 56, leaving 104 - 56 = 48; 60 needs 64 and goes to the upper hole, which
  // starts at c.
  void* d = GetMem(60);      // no longer fits the 48 left at the bottom
  EXPECT_EQ(d, c);
}

TEST_F(Heap, FreedNeighboursMergeIntoOneBlock) {
  void* a = GetMem(300);
  void* b = GetMem(300);
  void* c = GetMem(300);
  ASSERT_TRUE(a && b && c);
  FreeMem(a, 300);
  FreeMem(c, 300);
  // Each block takes 304 bytes, so c joined with the 112-byte tail gives 416.
  EXPECT_LT(MaxAvail(), 600u);
  FreeMem(b, 300);  // joins both neighbours
  EXPECT_EQ(MaxAvail(), 1024u);
  EXPECT_EQ(GetMem(1024), a);
}

TEST_F(Heap, OutOfMemoryIsANullResult) {
  EXPECT_EQ(GetMem(1025), nullptr);
  EXPECT_EQ(GetMem(0), nullptr);
  void* all = GetMem(1024);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(MaxAvail(), 0u);
  EXPECT_EQ(GetMem(1), nullptr);
  FreeMem(all, 1024);
  EXPECT_EQ(MemAvail(), 1024u);
}

TEST_F(Heap, ADoubleFreeDoesNotCorruptTheFreeList) {
  void* a = GetMem(64);
  void* b = GetMem(64);
  FreeMem(a, 64);
  FreeMem(a, 64);
  // The second release of a adds nothing: b's 64 bytes still count as used.
  EXPECT_EQ(MemAvail(), 1024u - 64);
  FreeMem(b, 64);
  EXPECT_EQ(MemAvail(), 1024u);
  EXPECT_EQ(MaxAvail(), 1024u);
}

TEST(HeapDefault, HasTheSizeOfAConventionalMemoryMachine) {
  HeapInit();
  EXPECT_EQ(HeapSize(), DefaultHeapSize);
  EXPECT_EQ(MaxAvail(), DefaultHeapSize);
}

}  // namespace
