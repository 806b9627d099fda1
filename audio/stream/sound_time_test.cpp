#include "audio/stream/sound_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(SoundTime, FramesToMs) {
  struct Case {
    int64_t frames;
    int32_t rate;
    int64_t ms;
  };
  const Case cases[] = {
      {1500, 1000, 1500},
      {44099, 44100, 999},  // truncated
      {44100, 44100, 1000},
      {-1500, 1000, -1500},
      {-44099, 44100, -999},  // toward zero
      {123, 0, 0},
      {123, -5, 0},
      // Whole seconds and the rest apart: no intermediate product overflows.
      {kMax, 48000, (kMax / 48000) * 1000 + (kMax % 48000) * 1000 / 48000},
      {kMax, 1, kMax},  // beyond 64 bits: saturated
      {kMin, 1, kMin},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramesToMs(c.frames, c.rate), c.ms) << c.frames << "@" << c.rate;
}

TEST(SoundTime, MsToFrames) {
  struct Case {
    int64_t ms;
    int32_t rate;
    int64_t frames;
  };
  const Case cases[] = {
      {999, 44100, 44055},
      {1500, 1000, 1500},
      {-999, 44100, -44055},
      {1, 8000, 8},
      {999, 0, 0},
      {999, -5, 0},
      // ms x rate would overflow; whole seconds x rate does not.
      {10'000'000'000'000'000, 48000, 480'000'000'000'000'000},
      {kMax, 48000, kMax},
      {kMin, 48000, kMin},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MsToFrames(c.ms, c.rate), c.frames) << c.ms << "@" << c.rate;
}

}  // namespace
