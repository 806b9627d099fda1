/*
 * Pushes bytes through a pipe into a BitReader and checks the bit fields that come back. The
 * fixture gives each test a fresh pipe and a small reader; Feed writes to one end and lets the
 * reader take the bytes from the other, on the same thread. Tests then compare values, stored
 * bytes and bits left, including after refused requests.
 */
#include "core/memory/bit_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// A reader fed through a pipe, as a decoder feeds it from a file.
class BitReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body but not TearDown, so the descriptors start at -1
    // rather than at 0, which is a real descriptor.
    ASSERT_EQ(pipe(fds_), 0);
    ASSERT_TRUE(reader_.Allocate(kRingBytes, kScratchBytes));
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Puts `bytes` into the pipe and appends them to the reader.
  void Feed(const std::vector<uint8_t>& bytes) {
    // The bytes must be in the pipe before the reader asks for them, as its write end stays open
    // and an empty pipe would block. A fatal failure ends only Feed, not the calling test.
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(reader_.WriteFromFd(fds_[0], bytes.size()), static_cast<int64_t>(bytes.size()));
  }

  static constexpr uint64_t kRingBytes = 64;
  // Smaller than the ring, so that the two limits on a write show up separately.
  static constexpr uint64_t kScratchBytes = 48;
  int fds_[2] = {-1, -1};
  BitReader reader_;
};

TEST_F(BitReaderTest, ReadsMostSignificantBitFirst) {
  Feed({0xAB, 0xCD});
  uint32_t value = 0;
  ASSERT_TRUE(reader_.ReadBits(&value, 12));
  EXPECT_EQ(value, 0xABCu);
  ASSERT_TRUE(reader_.ReadBits(&value, 4));
  EXPECT_EQ(value, 0xDu);
  EXPECT_FALSE(reader_.ReadBits(&value, 1));  // all read
}

TEST_F(BitReaderTest, TooManyBitsFailWithoutChangingTheState) {
  Feed({0xAB, 0xCD});
  uint32_t value = 77;
  EXPECT_FALSE(reader_.ReadBits(&value, 33));
  EXPECT_EQ(value, 0u);
  // The refused request has moved nothing: both bytes are still stored and no bits are in the
  // window.
  EXPECT_EQ(reader_.StoredBytes(), 2u);
  EXPECT_EQ(reader_.BitsLeft(), 0u);
  ASSERT_TRUE(reader_.ReadBits(&value, 12));
  EXPECT_EQ(value, 0xABCu);

  // This time the request comes with 4 bits already in the window, which must survive it.
  EXPECT_FALSE(reader_.ReadBits(&value, 33));
  EXPECT_EQ(reader_.BitsLeft(), 4u);
  ASSERT_TRUE(reader_.ReadBits(&value, 4));
  EXPECT_EQ(value, 0xDu);
}

TEST_F(BitReaderTest, EmptyReaderDeliversNothing) {
  uint32_t value = 0;
  EXPECT_FALSE(reader_.ReadBits(&value, 1));
  // With nothing stored even a count of 0 fails, while it succeeds once there are bytes.
  EXPECT_FALSE(reader_.ReadBits(&value, 0));
}

TEST_F(BitReaderTest, NeverDeliversBitsThatWereNotStored) {
  Feed({0x12, 0x34, 0x56});
  uint32_t value = 0;
  EXPECT_FALSE(reader_.ReadBits(&value, 32));  // 24 bits stored
  // The refused request for 32 bits used up none of the 24, so the first 20 are still there.
  ASSERT_TRUE(reader_.ReadBits(&value, 20));
  EXPECT_EQ(value, 0x12345u);
  EXPECT_FALSE(reader_.ReadBits(&value, 5));
  Feed({0x78});
  // The 4 bits left over (0x6) join the 8 new ones (0x78) to give 0x678.
  ASSERT_TRUE(reader_.ReadBits(&value, 12));
  EXPECT_EQ(value, 0x678u);
}

TEST_F(BitReaderTest, ZeroBitsDropNothing) {
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i + 1);
  Feed(bytes);
  uint32_t value = 5;
  ASSERT_TRUE(reader_.ReadBits(&value, 0));  // fills the whole window
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(reader_.BitsLeft(), 256u);
  ASSERT_TRUE(reader_.ReadBits(&value, 32));
  EXPECT_EQ(value, 0x01020304u);
}

TEST_F(BitReaderTest, ShortReadAppendsOnlyWhatArrived) {
  const uint8_t bytes[] = {0xDE, 0xAD, 0xBE};
  ASSERT_EQ(write(fds_[1], bytes, sizeof bytes), 3);
  // Asks for 40 bytes while the pipe holds 3; the result is the count that arrived.
  EXPECT_EQ(reader_.WriteFromFd(fds_[0], 40), 3);
  EXPECT_EQ(reader_.StoredBytes(), 3u);
  uint32_t value = 0;
  ASSERT_TRUE(reader_.ReadBits(&value, 24));
  EXPECT_EQ(value, 0xDEADBEu);
  EXPECT_FALSE(reader_.ReadBits(&value, 1));

  close(fds_[1]);
  // Keeps TearDown from closing the same descriptor number twice.
  fds_[1] = -1;
  EXPECT_EQ(reader_.WriteFromFd(fds_[0], 40), 0);  // end of file
  EXPECT_EQ(reader_.WriteFromFd(-1, 40), -1);
  EXPECT_EQ(reader_.StoredBytes(), 0u);
}

TEST_F(BitReaderTest, WritesStopAtTheScratchSizeAndTheRoomInTheRing) {
  std::vector<uint8_t> bytes(100, 0x5A);
  ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), 100);
  EXPECT_EQ(reader_.WriteFromFd(fds_[0], 100), int64_t{kScratchBytes});
  // The ring holds at most 63 of its 64 bytes, so 15 fit after the first 48.
  EXPECT_EQ(reader_.WriteFromFd(fds_[0], 100), int64_t{kRingBytes - 1 - kScratchBytes});
  // The pipe still holds 37 bytes here, so the 0 comes from the full ring and not from a lack of
  // input.
  EXPECT_EQ(reader_.WriteFromFd(fds_[0], 100), 0);  // ring full: nothing read
  EXPECT_EQ(reader_.StoredBytes(), kRingBytes - 1);
}

TEST_F(BitReaderTest, ResetDropsWhatIsStored) {
  Feed({0xFF, 0xFF, 0xFF, 0xFF});
  uint32_t value = 0;
  ASSERT_TRUE(reader_.ReadBits(&value, 3));
  reader_.Reset();
  EXPECT_EQ(reader_.StoredBytes(), 0u);
  EXPECT_EQ(reader_.BitsLeft(), 0u);
  EXPECT_FALSE(reader_.ReadBits(&value, 1));
  // Had any of the 29 unread one bits survived the reset, the next 8 bits would not be 0x80.
  Feed({0x80});
  ASSERT_TRUE(reader_.ReadBits(&value, 8));
  EXPECT_EQ(value, 0x80u);
}

// A long stream through a small ring, fed in uneven pieces and read with every bit count, matches
// the bits read one by one from the source bytes.
TEST_F(BitReaderTest, LongStreamAcrossRefillsAndRingWraps) {
  std::vector<uint8_t> stream(5000);
  uint32_t seed = 12345;
  for (uint8_t& byte : stream) {
    // A fixed seed makes each run use the same bytes; the unsigned product wraps by definition.
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  // Reference reader: bit offset 10, for example, is bit 5 of byte 1, counted from the least
  // significant.
  auto expectedBits = [&](uint64_t bitOffset, uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i, ++bitOffset)
      value = (value << 1) | ((stream[bitOffset / 8] >> (7 - bitOffset % 8)) & 1);
    return value;
  };

  uint64_t fed = 0;
  uint64_t bitOffset = 0;
  uint32_t bitCount = 0;
  // Stops once fewer than 32 bits remain, so that the largest count can still be served.
  while (bitOffset + 32 <= stream.size() * 8) {
    // Keep at least 40 bytes ahead of the reader, as a decoder does.
    while (fed < stream.size() && fed * 8 < bitOffset + 40 * 8) {
      // Pieces run from 1 to 13 bytes: 1, 2, 4, 8, then 3.
      const uint64_t piece = std::min<uint64_t>(1 + fed % 13, stream.size() - fed);
      if (reader_.StoredBytes() + piece > kRingBytes - 1)
        break;
      ASSERT_EQ(write(fds_[1], stream.data() + fed, piece), static_cast<ssize_t>(piece));
      ASSERT_EQ(reader_.WriteFromFd(fds_[0], piece), static_cast<int64_t>(piece));
      fed += piece;
    }
    uint32_t value = 0;
    ASSERT_TRUE(reader_.ReadBits(&value, bitCount)) << "at bit " << bitOffset;
    ASSERT_EQ(value, expectedBits(bitOffset, bitCount)) << "at bit " << bitOffset;
    bitOffset += bitCount;
    // 7 and 33 share no factor, so the counts pass through all of 0 to 32 before repeating: 0, 7,
    // 14, 21, 28, 2 and so on.
    bitCount = (bitCount + 7) % 33;
  }
}

}  // namespace
