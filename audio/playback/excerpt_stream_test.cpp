#include "audio/playback/excerpt_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Frame f holds f + 1 on every channel, so a read shows which frames it took.
class CountingSource : public LSoundSourceBase {
 public:
  CountingSource(int32_t rateHz, uint8_t channels, int64_t length)
      : LSoundSourceBase(rateHz, channels, 0.5f), length_(length) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position_) {
      for (uint32_t c = 0; c < channels_; ++c)
        *out++ = position_ < length_ ? static_cast<float>(position_ + 1) : 0.0f;
    }
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  int64_t length_;
  int64_t position_ = 0;
};

// At 1000 Hz: windows of at least 100 frames, fades of 50.
constexpr int32_t kExcerptRateHz = 1000;

std::vector<float> ReadFrames(ExcerptStream& excerpt, int64_t frames) {
  std::vector<float> out(static_cast<size_t>(frames) * excerpt.GetChannels());
  excerpt.Read(out.data(), frames);
  return out;
}

TEST(ExcerptStreamTest, TakesItsWindowAroundTheCentre) {
  struct Case {
    int64_t centre, shortest;
    int64_t length, start;
  };
  const Case cases[] = {
      {5000, 10, 100, 4950},   // a tenth of a second at least
      {5000, 400, 400, 4800},  // or the length asked for
      {30, 10, 100, 0},        // near the beginning: from frame 0, at full length
  };
  for (const Case& c : cases) {
    ExcerptStream excerpt(MakeSource<CountingSource>(kExcerptRateHz, 2, 10000), c.centre,
                          c.shortest);
    EXPECT_EQ(kSourceUsable, excerpt.GetStatus());
    EXPECT_EQ(c.length, excerpt.length);
    EXPECT_EQ(c.start, excerpt.start);
    EXPECT_EQ(50, excerpt.fadeLength);
    EXPECT_EQ(c.start + c.length - 50, excerpt.fadeOutStart);
    EXPECT_FLOAT_EQ(0.02f, excerpt.fadeStep);
    EXPECT_TRUE(excerpt.inFadeIn);
    EXPECT_EQ(c.start, excerpt.GetPosition());
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), excerpt.GetLength());
    EXPECT_EQ(2, excerpt.GetChannels());
  }
}

TEST(ExcerptStreamTest, LoopsOverItsWindowWithFades) {
  ExcerptStream excerpt(MakeSource<CountingSource>(kExcerptRateHz, 1, 10000), 1050, 100);
  ASSERT_EQ(1000, excerpt.start);
  std::vector<float> out = ReadFrames(excerpt, 251);  // two and a half rounds
  EXPECT_EQ(0.0f, out[0]);                            // the fade-in starts from silence
  EXPECT_FLOAT_EQ(1026.0f * 25 * 0.02f, out[25]);     // half way up
  EXPECT_EQ(1051.0f, out[50]);                        // full level from the fade's end
  EXPECT_FLOAT_EQ(1091.0f * 10 * 0.02f, out[90]);     // fading out
  EXPECT_FLOAT_EQ(1100.0f * 0.02f, out[99]);          // the window's last frame
  EXPECT_EQ(0.0f, out[100]);                          // round two fades in again
  EXPECT_EQ(1051.0f, out[150]);
  EXPECT_FALSE(excerpt.inFadeIn);  // frame 1050 was past the fade-in
  EXPECT_EQ(1051, excerpt.GetPosition());
}

TEST(ExcerptStreamTest, AWindowPastTheEndOfTheSoundEndsWithIt) {
  ExcerptStream excerpt(MakeSource<CountingSource>(kExcerptRateHz, 1, 1030), 1000, 100);
  ASSERT_EQ(950, excerpt.start);
  std::vector<float> out = ReadFrames(excerpt, 100);
  EXPECT_FLOAT_EQ(1030.0f * 0.02f, out[79]);  // the sound's last frame ends the fade-out
  EXPECT_EQ(0.0f, out[80]);                   // and the excerpt starts over
  EXPECT_EQ(970, excerpt.GetPosition());

  ExcerptStream beyond(MakeSource<CountingSource>(kExcerptRateHz, 1, 100), 5000, 100);
  std::vector<float> silent = ReadFrames(beyond, 64);
  for (float sample : silent)
    EXPECT_EQ(0.0f, sample);
}

TEST(ExcerptStreamTest, MovesWhereThePlayerWindowPutsIt) {
  ExcerptStream excerpt(MakeSource<CountingSource>(kExcerptRateHz, 1, 10000), 1050, 100);
  ReadFrames(excerpt, 70);
  // The window moves to 3000 as the player window moves it.
  excerpt.start = 3000;
  excerpt.fadeOutStart = 3000 + excerpt.length - excerpt.fadeLength;
  excerpt.Input()->Seek(3000);
  excerpt.inFadeIn = excerpt.GetPosition() < excerpt.start + excerpt.fadeLength;
  std::vector<float> out = ReadFrames(excerpt, 60);
  EXPECT_EQ(0.0f, out[0]);
  EXPECT_EQ(3051.0f, out[50]);

  // A seek back before the window (a flush of queued audio) lands on its start.
  excerpt.Seek(2990);
  EXPECT_EQ(3000, excerpt.GetPosition());
  EXPECT_TRUE(excerpt.inFadeIn);
  excerpt.Seek(3070);
  EXPECT_EQ(3070, excerpt.GetPosition());
  EXPECT_FALSE(excerpt.inFadeIn);
}

TEST(ExcerptStreamTest, AnUnusableSourceMakesAnUnusableExcerpt) {
  ExcerptStream excerpt(LSoundSource(), 0, 10);
  EXPECT_EQ(kSourceInputUnusable, excerpt.GetStatus());
}

}  // namespace
