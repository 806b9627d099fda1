/*
 * Checks how GrowBuffer grows its block, patches earlier bytes, fills gaps and behaves when it
 * cannot write. The tests set the position directly, append, and compare the block's whole
 * contents with an expected string.
 */
#include "core/memory/grow_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/fake_memory_measures.h"

namespace {

std::string Contents(const LByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data), block.size);
}

TEST(GrowBuffer, GrowsByHalfOrToWhatIsNeeded) {
  struct Case {
    uint64_t capacity;  // of a block holding `capacity` bytes 'a'
    uint64_t position;
    uint64_t count;
    uint64_t grownCapacity;
  };
  const Case cases[] = {
      {0, 0, 95, 95},        // from empty: what is needed
      {100, 95, 10, 150},    // 1.5 times
      {100, 100, 200, 300},  // 1.5 times is not enough
      {100, 90, 10, 100},    // fits: no growth
      {7, 7, 1, 10},         // 10.5 truncated
  };
  for (const Case& c : cases) {
    // Tags failures with a number that identifies the row: capacity 100 and position 95 give
    // 100095.
    SCOPED_TRACE(c.capacity * 1000 + c.position);
    LByteBlock block;
    block.data = c.capacity ? NewArrayNoThrow(c.capacity) : nullptr;
    // Must be set before the stream is built, because the constructor takes its capacity from the
    // block's size.
    block.size = c.capacity;
    if (block.data)
      memset(block.data, 'a', c.capacity);
    GrowBuffer stream(&block);
    stream.position = c.position;
    const std::string bytes(c.count, 'b');
    EXPECT_EQ(stream.Append(bytes.data(), c.count), c.count);
    EXPECT_EQ(stream.capacity, c.grownCapacity);
    EXPECT_EQ(stream.position, c.position + c.count);
    // The size never drops below what the block held; a write that ends past it raises it to its
    // own end.
    const uint64_t size = std::max(c.capacity, c.position + c.count);
    EXPECT_EQ(Contents(block),
              std::string(c.position, 'a') + bytes + std::string(size - c.position - c.count, 'a'));
  }
}

TEST(GrowBuffer, PatchingEarlierBytesKeepsTheSize) {
  LByteBlock block;
  GrowBuffer stream(&block);
  stream.Append("RIFF....WAVE", 12);
  stream.position = 4;
  EXPECT_EQ(stream.Append("1234", 4), 4u);
  EXPECT_EQ(stream.position, 8u);
  EXPECT_EQ(Contents(block), "RIFF1234WAVE");
  // Back to the end, or the next byte would overwrite the W at position 8.
  stream.position = block.size;
  stream.Append("!", 1);
  EXPECT_EQ(Contents(block), "RIFF1234WAVE!");
}

TEST(GrowBuffer, PositionBeyondTheEndLeavesZeros) {
  LByteBlock block;
  GrowBuffer stream(&block);
  stream.Append("ab", 2);
  // Writing at 5 needs 6 bytes, and bytes 2 to 4 were never written.
  stream.position = 5;
  stream.Append("z", 1);
  // The explicit length is needed because the string would otherwise end at its first zero.
  EXPECT_EQ(Contents(block), std::string("ab\0\0\0z", 6));
}

TEST(GrowBuffer, NothingIsWrittenOnFailure) {
  LByteBlock block;
  GrowBuffer stream(&block);
  EXPECT_EQ(stream.Append(nullptr, 4), 0u);
  GrowBuffer noHolder;
  EXPECT_EQ(noHolder.Append("abcd", 4), 0u);

  stream.Append("abcd", 4);
  FakeMemoryMeasures measures(0);  // no block above 1,000,000 bytes
  const std::string big(1000001, 'x');
  // Needs 4 + 1000001 bytes, above what the guard attempts with no memory available.
  EXPECT_EQ(stream.Append(big.data(), big.size()), 0u);
  EXPECT_EQ(stream.capacity, 4u);
  EXPECT_EQ(stream.position, 4u);
  EXPECT_EQ(Contents(block), "abcd");
}

}  // namespace
