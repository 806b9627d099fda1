/*
 * Checks the backwards source against a fake input whose sample values are known by frame and
 * channel, so order, channel placement and the input's resulting position can be compared exactly.
 */
#include "audio/effects/reverse_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_source.h"

namespace {

TEST(ReverseSource, ReadsTheFramesBeforeThePositionLastFirst) {
  FakeSource* fake = new FakeSource(8000, 2, 1000);
  LReverseSource reverse(LSoundSource::Adopt(fake));
  EXPECT_EQ(reverse.GetLength(), 1000);
  reverse.Seek(300);  // input frame 700
  EXPECT_EQ(fake->position, 700);
  EXPECT_EQ(reverse.GetPosition(), 300);

  std::vector<float> out(2 * 50);
  reverse.Read(out.data(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(out[2 * i], FakeSource::Value(699 - i, 0)) << i;
    EXPECT_EQ(out[2 * i + 1], FakeSource::Value(699 - i, 1)) << i;  // channel order kept
  }
  EXPECT_EQ(fake->position, 650);
  EXPECT_EQ(reverse.GetPosition(), 350);
}

TEST(ReverseSource, RunsIntoSilenceAtTheInputStart) {
  FakeSource* fake = new FakeSource(8000, 1, 1000);
  LReverseSource reverse(LSoundSource::Adopt(fake));
  // Only input frames 2, 1 and 0 lie before this position, so seven of the ten output frames must
  // be silence.
  fake->position = 3;
  std::vector<float> out(10, 1.0f);
  reverse.Read(out.data(), 10);
  EXPECT_EQ(out[0], FakeSource::Value(2, 0));
  EXPECT_EQ(out[2], FakeSource::Value(0, 0));
  for (int i = 3; i < 10; ++i)
    EXPECT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(fake->position, 0);

  // Ones again, so that zeros afterwards prove Read wrote them even with no input left.
  std::fill(out.begin(), out.end(), 1.0f);
  reverse.Read(out.data(), 10);
  for (float v : out)
    EXPECT_EQ(v, 0.0f);
  // Silence does not move the input below frame 0, so the position stops at the length.
  EXPECT_EQ(reverse.GetPosition(), 1000);
}

TEST(ReverseSource, ReadsLongerThanItsBufferInBlocks) {
  FakeSource* fake = new FakeSource(8000, 1, 30000);
  LReverseSource reverse(LSoundSource::Adopt(fake));
  reverse.Seek(0);
  // Served as blocks of 8192, 8192 and 3616 frames; a wrong input position between blocks would
  // show from output frame 8192 on.
  std::vector<float> out(20000);
  reverse.Read(out.data(), 20000);
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(out[i], FakeSource::Value(29999 - i, 0)) << i;
  EXPECT_EQ(reverse.GetPosition(), 20000);
}

TEST(ReverseSource, FailedInputGivesStatus2) {
  FakeSource* fake = new FakeSource(8000, 1, 100);
  fake->SetStatus(kSourceBadFormat);
  LReverseSource reverse(LSoundSource::Adopt(fake));
  EXPECT_EQ(reverse.GetStatus(), kSourceInputUnusable);
}

}  // namespace
