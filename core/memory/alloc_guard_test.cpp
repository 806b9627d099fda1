/*
 * Checks the allocation guard and the buffers built on it against a faked amount of available
 * memory, so that refusals do not depend on the machine.
 */
#include "core/memory/alloc_guard.h"

#include <gtest/gtest.h>

#include "core/memory/sized_buffer.h"
#include "tests/support/fake_memory_measures.h"

namespace {

TEST(AllocGuard, RefusesLargeOrOverflowingRequests) {
  FakeMemoryMeasures measures(8 * kBlock256KBytes);  // half of it may be had: 4 blocks
  uint8_t* small = AllocBytes(1000000);              // always tried
  EXPECT_NE(small, nullptr);
  delete[] small;
  uint8_t* blocks = AllocBlocks256K(4);
  EXPECT_NE(blocks, nullptr);
  delete[] blocks;
  EXPECT_EQ(AllocBlocks256K(5), nullptr);
  // This count is 2^46; times 2^18 bytes it would wrap to 0 and look like a tiny request.
  EXPECT_EQ(AllocBlocks256K(UINT64_MAX / kBlock256KBytes + 1), nullptr);
  // 131072 doubles of 8 bytes are exactly half of the faked 2 MiB, which is still allowed.
  double* samples = AllocArray8<double>(kBlock256KBytes / 2);  // 1 MiB
  EXPECT_NE(samples, nullptr);
  delete[] samples;
  EXPECT_EQ(AllocArray8<int64_t>(UINT64_MAX / 4), nullptr);
  EXPECT_EQ(AllocArray8<double>(kBlock256KBytes), nullptr);  // 2 MiB, more than half
}

TEST(LSizedBuffer, GrowsToTwiceTheCapacityOrTheSizeAskedKeepingItsContents) {
  LSizedBuffer<float> buffer;
  ASSERT_TRUE(buffer.SetSize(10));
  EXPECT_EQ(buffer.capacity, 10u);
  for (int i = 0; i < 10; ++i)
    buffer.data[i] = static_cast<float>(i);
  // Doubling 10 gives 20, enough for 11; the later request for 50 exceeds twice 20, so it sets the
  // capacity itself.
  ASSERT_TRUE(buffer.SetSize(11));
  EXPECT_EQ(buffer.capacity, 20u);
  EXPECT_EQ(buffer.data[9], 9.0f);
  ASSERT_TRUE(buffer.SetSize(50));
  EXPECT_EQ(buffer.capacity, 50u);
  ASSERT_TRUE(buffer.SetSize(3));  // shrinking keeps the storage
  EXPECT_EQ(buffer.capacity, 50u);
  EXPECT_EQ(buffer.data[2], 2.0f);
}

TEST(LSizedBuffer, AFailedGrowthKeepsTheBufferOrEmptiesIt) {
  FakeMemoryMeasures measures(4000000);
  LSizedBuffer<uint8_t> buffer;
  ASSERT_TRUE(buffer.SetSize(100));
  // 3000000 bytes are more than half of the faked 4000000, so growth is refused and the old buffer
  // stays.
  EXPECT_FALSE(buffer.SetSize(3000000));
  EXPECT_EQ(buffer.size, 100u);
  EXPECT_EQ(buffer.capacity, 100u);
  buffer.SetSizeOrEmpty(3000000);
  EXPECT_EQ(buffer.size, 0u);

  LPositionedBuffer positioned;
  positioned.position = 12345;
  ASSERT_TRUE(positioned.buffer.SetSize(64));
  positioned.Reset();
  EXPECT_EQ(positioned.position, 0);
  EXPECT_EQ(positioned.buffer.size, 0u);
  EXPECT_EQ(positioned.buffer.capacity, 64u);
}

}  // namespace
