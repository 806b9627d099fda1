/*
 * Checks the peak, scaling and mean-square kernels against small buffers with results worked out
 * by hand. Lengths are chosen around the kernels' step sizes, eight samples for peaks and four for
 * scaling, so that both the stepped loop and the remainder loop are run.
 */
#include "audio/stream/sample_functions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SampleFunctions, PeaksOfInterleavedStereo) {
  // 11 frames: the 8-sample steps and the remainder both matter.
  std::vector<float> buf = {0.1f, -0.2f, 0.3f, 0.05f, -0.7f, 0.4f, 0.2f, 0.0f,  0.0f, 0.0f, 0.6f,
                            0.0f, 0.0f,  0.0f, 0.0f,  0.0f,  0.0f, 0.0f, -0.1f, 0.9f, 0.5f, -0.95f};
  EXPECT_FLOAT_EQ(SamplePeak(buf.data(), 11, 2), 0.95f);
  EXPECT_FLOAT_EQ(ChannelPeak(0, buf.data(), 11, 2), 0.7f);
  EXPECT_FLOAT_EQ(ChannelPeak(1, buf.data(), 11, 2), 0.95f);
  // Without frame 10 the -0.95 at index 21 drops out, leaving the 0.9 at index 19.
  EXPECT_FLOAT_EQ(ChannelPeak(1, buf.data(), 10, 2), 0.9f);   // the last frame not counted
  EXPECT_FLOAT_EQ(ChannelPeak(0, buf.data(), 22, 1), 0.95f);  // mono: every sample
  EXPECT_EQ(ChannelPeak(2, buf.data(), 11, 2), 0.0f);         // no such channel
}

TEST(SampleFunctions, PeakFoundAtEveryPositionAndNeverNegative) {
  // Nineteen samples make two full steps of eight and a remainder of three, so the peak visits
  // each running extreme and the tail.
  for (size_t count = 1; count <= 19; ++count) {
    for (size_t at = 0; at < count; ++at) {
      std::vector<float> buf(count, -0.25f);
      buf[at] = -0.75f;
      EXPECT_FLOAT_EQ(SamplePeak(buf.data(), count, 1), 0.75f) << count << "/" << at;
      buf[at] = 0.5f;
      EXPECT_FLOAT_EQ(SamplePeak(buf.data(), count, 1), 0.5f) << count << "/" << at;
    }
  }
  const float positive[3] = {0.1f, 0.2f, 0.3f};
  EXPECT_FLOAT_EQ(SamplePeak(positive, 3, 1), 0.3f);
  EXPECT_EQ(SamplePeak(positive, 0, 2), 0.0f);
}

TEST(SampleFunctions, ScaleTouchesExactlyCountSamples) {
  // 3 runs the remainder alone, 4 one exact step, 7 a step plus three, 9 two steps plus one.
  for (int64_t count : {0, 3, 4, 7, 9}) {
    std::vector<float> buf(12);
    for (size_t i = 0; i < buf.size(); ++i)
      buf[i] = static_cast<float>(i + 1);
    ScaleSamples(buf.data(), count, -0.5f);
    for (int64_t i = 0; i < 12; ++i) {
      const float original = static_cast<float>(i + 1);
      EXPECT_EQ(buf[i], i < count ? -0.5f * original : original) << count << "/" << i;
    }
  }
}

TEST(SampleFunctions, ChannelMeanSquare) {
  const float buf[] = {1.0f, 10.0f, -2.0f, 20.0f, 3.0f, 30.0f};
  EXPECT_FLOAT_EQ(ChannelMeanSquare(0, buf, 3, 2), 14.0f / 3.0f);
  EXPECT_FLOAT_EQ(ChannelMeanSquare(1, buf, 3, 2), 1400.0f / 3.0f);
  // Read as mono, the squares are 1 + 100 + 4 + 400 + 9 + 900 = 1414.
  EXPECT_FLOAT_EQ(ChannelMeanSquare(0, buf, 6, 1), 1414.0f / 6.0f);
  EXPECT_EQ(ChannelMeanSquare(0, buf, 0, 2), 0.0f);
  // The frame check returns before the null buffer is touched.
  EXPECT_EQ(ChannelMeanSquare(0, nullptr, -4, 2), 0.0f);
  EXPECT_EQ(ChannelMeanSquare(2, buf, 3, 2), 0.0f);
}

}  // namespace
