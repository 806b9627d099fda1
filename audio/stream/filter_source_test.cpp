/*
 * Runs a stage that overrides nothing but Read over a fake source and checks that the format is
 * copied and that position, length, seeks, queries and waiting reach the input. A second case puts
 * the stage over a default handle, which still supplies a format and zeroes.
 */
#include "audio/stream/filter_source.h"

#include <gtest/gtest.h>

#include "tests/support/fake_source.h"

namespace {

// A stage that doubles every sample; everything else is the filter base's.
class DoublingStage : public LFilterSource {
 public:
  explicit DoublingStage(const LSoundSource& source) : LFilterSource(source) {}
  void Read(float* out, int64_t frames) override {
    input_->Read(out, frames);
    // The base copied the input's channel count, so this covers just the samples the input wrote.
    for (int64_t i = 0; i < frames * channels_; ++i)
      out[i] *= 2.0f;
  }
};

TEST(FilterSource, CopiesTheFormatAndForwardsEverythingButRead) {
  // The raw pointer stays usable for inspection because the stage's input handle keeps the fake
  // alive.
  FakeSource* fake = new FakeSource(22050, 2, 500);
  fake->growing = true;
  LSoundSource stage = MakeSource<DoublingStage>(LSoundSource::Adopt(fake));

  EXPECT_EQ(stage.GetRate(), 22050);
  EXPECT_EQ(stage.GetChannels(), 2);
  EXPECT_EQ(stage.GetMaxAmplitude(), 1.0f);
  EXPECT_EQ(stage.GetStatus(), kSourceUsable);
  EXPECT_EQ(stage->GetLength(), 500);

  stage->Seek(120);
  EXPECT_EQ(fake->position, 120);
  float out[4];
  stage->Read(out, 2);
  EXPECT_EQ(out[1], 2.0f * FakeSource::Value(120, 1));
  EXPECT_EQ(stage->GetPosition(), 122);

  int64_t frames = 10;
  EXPECT_EQ(stage->Query(kQueryInputFrames, &frames), 1);
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(stage->Query(99, &frames), 0);
  EXPECT_EQ(frames, 30);

  EXPECT_TRUE(stage->IsGrowing());
  stage->Sleep(150);
  EXPECT_EQ(fake->sleptMs, 150u);
}

TEST(FilterSource, StageOverTheDefaultHandleReadsSilence) {
  LSoundSource stage = MakeSource<DoublingStage>(LSoundSource());
  EXPECT_EQ(stage.GetRate(), 11025);
  float out[3] = {1, 1, 1};
  stage->Read(out, 3);
  for (float v : out)
    EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(stage->GetLength(), 0);
}

}  // namespace
