/*
 * Runs the plane split over small buffers of distinct numbers, so that a misplaced sample shows,
 * and checks both the rewritten source and the copy.
 */
#include "video/media/sample_planes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copying the bytes out avoids reading 32-bit words through a byte pointer that may not be aligned
// for them.
std::vector<uint32_t> Words(const uint8_t* bytes, size_t count) {
  std::vector<uint32_t> words(count);
  memcpy(words.data(), bytes, count * 4);
  return words;
}

TEST(DeinterleaveSamples, StereoFramesBecomeLeftThenRightPlanes) {
  const uint32_t interleaved[] = {10, 20, 11, 21, 12, 22};
  uint8_t source[sizeof interleaved];
  memcpy(source, interleaved, sizeof interleaved);
  uint8_t copy[sizeof interleaved] = {};
  // 3 frames of 2 channels fill the 24 bytes exactly, the largest frame count the check lets
  // through.
  DeinterleaveSamples(source, copy, sizeof interleaved, 3, 2);
  EXPECT_EQ(Words(source, 6), (std::vector<uint32_t>{10, 11, 12, 20, 21, 22}));
  EXPECT_EQ(Words(copy, 6), (std::vector<uint32_t>{10, 20, 11, 21, 12, 22}));
}

TEST(DeinterleaveSamples, ACopyTooShortForTheFramesLeavesTheSourceAlone) {
  const uint32_t interleaved[] = {1, 2, 3, 4};
  uint8_t source[sizeof interleaved];
  memcpy(source, interleaved, sizeof interleaved);
  uint8_t copy[sizeof interleaved] = {};
  DeinterleaveSamples(source, copy, 8, 2, 2);  // 2 frames of 2 channels need 16 bytes
  EXPECT_EQ(Words(source, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
  // The copy is made before the length check, so its 8 bytes arrive even though no plane is
  // written.
  EXPECT_EQ(Words(copy, 2), (std::vector<uint32_t>{1, 2}));
}

}  // namespace
