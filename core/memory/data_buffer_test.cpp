#include "core/memory/data_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fake_memory_measures.h"

namespace {

TEST(DataBuffer, GrowsToTwiceTheCapacityOrTheSizeAndKeepsTheBytes) {
  DataBuffer buffer;
  ASSERT_TRUE(buffer.Resize(5));
  EXPECT_EQ(buffer.capacity, 5u);
  memcpy(buffer.data, "abcde", 5);
  ASSERT_TRUE(buffer.Resize(7));  // twice the capacity is more than asked
  EXPECT_EQ(buffer.size, 7u);
  EXPECT_EQ(buffer.capacity, 10u);
  EXPECT_EQ(memcmp(buffer.data, "abcde", 5), 0);
  ASSERT_TRUE(buffer.Resize(25));  // more than twice: exactly what is asked
  EXPECT_EQ(buffer.capacity, 25u);
  EXPECT_EQ(memcmp(buffer.data, "abcde", 5), 0);
  ASSERT_TRUE(buffer.Resize(3));  // shrinking keeps the block
  EXPECT_EQ(buffer.size, 3u);
  EXPECT_EQ(buffer.capacity, 25u);
}

TEST(DataBuffer, RefusedGrowthChangesNothing) {
  DataBuffer buffer;
  ASSERT_TRUE(buffer.Resize(4));
  memcpy(buffer.data, "wxyz", 4);
  FakeMemoryMeasures memory(1 << 20);  // large requests are refused
  EXPECT_FALSE(buffer.Resize(uint64_t(1) << 40));
  EXPECT_EQ(buffer.size, 4u);
  EXPECT_EQ(buffer.capacity, 4u);
  EXPECT_EQ(memcmp(buffer.data, "wxyz", 4), 0);
}

}  // namespace
