#include "audio/effects/pausing_playback_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_source.h"
#include "tests/support/read_frames.h"

namespace {

// At 100 Hz five seconds are 500 frames and the pause 250: 500 frames of sound from the start,
// 250 of silence, then from frame 250 on 750 frames, silence, from frame 750 on, and so on.
TEST(PausingPlaybackSource, PlaysOverlappingStretchesWithPausesBetween) {
  FakeSource* fake = new FakeSource(100, 2, 3000);
  fake->offset = 1.0f;  // never 0, so silence shows
  PausingPlaybackSource pausing(LSoundSource::Adopt(fake));
  EXPECT_EQ(pausing.GetSoundFrames(), 750);
  EXPECT_EQ(pausing.GetSilenceFrames(), 250);
  EXPECT_EQ(pausing.GetStatus(), kSourceUsable);
  EXPECT_EQ(pausing.GetRate(), 100);
  EXPECT_EQ(pausing.GetChannels(), 2);

  // Read in odd-sized blocks so that the blocks straddle the cycle's edges.
  std::vector<float> out;
  std::vector<float> block(2 * 77);
  while (out.size() < 2 * 3000) {
    pausing.Read(block.data(), 77);
    out.insert(out.end(), block.begin(), block.end());
  }
  struct Segment {
    int64_t outputStart;
    int64_t length;
    int64_t sourceStart;  // -1: silence
  };
  const Segment segments[] = {
      {0, 500, 0},      {500, 250, -1},  {750, 750, 250},   {1500, 250, -1},
      {1750, 750, 750}, {2500, 250, -1}, {2750, 250, 1250},
  };
  for (const Segment& s : segments) {
    for (int64_t i = 0; i < s.length; ++i) {
      const int64_t f = s.outputStart + i;
      for (uint32_t k = 0; k < 2; ++k) {
        const float expected =
            s.sourceStart < 0 ? 0.0f : FakeSource::Value(s.sourceStart + i, k, 1.0f);
        ASSERT_EQ(out[2 * f + k], expected) << f;
      }
    }
  }
  EXPECT_EQ(fake->position, 1503);  // 3003 frames were read
}

TEST(PausingPlaybackSource, WithoutAUsableInputItTakesTheDefaultsAndStatus2) {
  PausingPlaybackSource none{LSoundSource()};
  EXPECT_EQ(none.GetStatus(), kSourceInputUnusable);
  EXPECT_EQ(none.GetRate(), 44100);
  EXPECT_EQ(none.GetChannels(), 1);
  EXPECT_EQ(none.GetMaxAmplitude(), 16.0f);
  EXPECT_EQ(none.GetSoundFrames(), 330750);  // 7.5 s at 44100 Hz

  FakeSource* failed = new FakeSource(8000, 1, 100);
  failed->SetStatus(kSourceBadFormat);
  PausingPlaybackSource broken(LSoundSource::Adopt(failed));
  EXPECT_EQ(broken.GetStatus(), kSourceInputUnusable);
  EXPECT_EQ(broken.GetRate(), 8000);
}

}  // namespace
