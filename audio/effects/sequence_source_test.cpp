/*
 * Checks the sequence source with fakes whose values depend on the frame number, so an output
 * frame can be traced to its item. AGapB builds the common list; the tests play it through,
 * compare seeks with that play-through, fail its first source, and check mixing, growth, sleep and
 * negative positions.
 */
#include "audio/effects/sequence_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;

// [A 1 s, gap 500 ms, B 1 s] at 8000 Hz mono; B is told apart by its offset.
LSoundSource AGapB(SourceStatus statusOfA = kSourceUsable) {
  FakeSource* a = new FakeSource(8000, 1, 8000);
  a->SetStatus(statusOfA);
  FakeSource* b = new FakeSource(8000, 1, 8000);
  b->offset = 2.0f;
  // The 250 ms on the first entry count only when its source fails; the middle entry has no source
  // and is a plain gap of 4000 frames.
  const LSequenceItem items[] = {
      {LSoundSource::Adopt(a), 250}, {LSoundSource(), 500}, {LSoundSource::Adopt(b), 0}};
  return MakeSource<LSequenceSource>(items, 3, 8000, 1, 1.0f);
}

TEST(SequenceSource, PlaysItemsAndGapsInTurn) {
  LSoundSource sequence = AGapB();
  EXPECT_EQ(sequence->GetLength(), 20000);
  const std::vector<float> out = ReadFrames(*sequence.Get(), 20000, 3000);
  for (int64_t i = 0; i < 20000; ++i) {
    float want = 0.0f;
    if (i < 8000)
      want = FakeSource::Value(i, 0);
    else if (i >= 12000)
      want = FakeSource::Value(i - 12000, 0, 2.0f);
    ASSERT_EQ(out[i], want) << i;
  }
  EXPECT_EQ(sequence->GetPosition(), 20000);
  EXPECT_EQ(sequence->GetLength(), 20000);
  // Past the end: silence.
  EXPECT_EQ(ReadFrames(*sequence.Get(), 10), std::vector<float>(10, 0.0f));
}

TEST(SequenceSource, SeekThenReadEqualsReadingThrough) {
  LSoundSource through = AGapB();
  const std::vector<float> all = ReadFrames(*through.Get(), 20000, 4096);
  // Covers the item boundaries: 7999 is A's last frame, 8000 the gap's first, 12000 B's first and
  // 19999 B's last.
  for (int64_t target : {0, 5000, 7999, 8000, 9000, 12000, 15000, 19999}) {
    LSoundSource sequence = AGapB();
    sequence->Seek(target);
    EXPECT_EQ(sequence->GetPosition(), target);
    EXPECT_EQ(sequence->GetLength(), 20000) << target;
    const int64_t n = std::min<int64_t>(1500, 20000 - target);
    const std::vector<float> part = ReadFrames(*sequence.Get(), n, 700);
    for (int64_t i = 0; i < n; ++i)
      ASSERT_EQ(part[i], all[target + i]) << "seek " << target << " frame " << i;
  }
  LSoundSource beyond = AGapB();
  beyond->Seek(25000);
  EXPECT_EQ(beyond->GetPosition(), 25000);
  EXPECT_EQ(ReadFrames(*beyond.Get(), 10), std::vector<float>(10, 0.0f));
}

TEST(SequenceSource, FailedSourcePlaysAsItsGap) {
  LSoundSource sequence = AGapB(kSourceCannotOpen);
  EXPECT_EQ(sequence->GetLength(), 2000 + 4000 + 8000);
  const std::vector<float> out = ReadFrames(*sequence.Get(), 14000);
  for (int64_t i = 0; i < 6000; ++i)
    ASSERT_EQ(out[i], 0.0f) << i;
  // B starts after the 2000 silent frames that stand in for A and the 4000 of the gap.
  EXPECT_EQ(out[6000], FakeSource::Value(0, 0, 2.0f));
}

TEST(SequenceSource, ConformsItemsAndForwardsGrowthAndSleep) {
  FakeSource* stereo = new FakeSource(8000, 2, 100);
  FakeSource* growing = new FakeSource(8000, 1, 100);
  growing->growing = true;
  const LSequenceItem items[] = {{LSoundSource::Adopt(stereo), 0},
                                 {LSoundSource::Adopt(growing), 0}};
  LSequenceSource sequence(items, 2, 8000, 1, 2.0f);
  EXPECT_TRUE(sequence.IsGrowing());
  // Stops halfway through the first source, so it is still the current one when Sleep is forwarded
  // below.
  const std::vector<float> out = ReadFrames(sequence, 50);
  // Mixed down to the sequence's one channel.
  EXPECT_FLOAT_EQ(out[10], FakeSource::Value(10, 0) + FakeSource::Value(10, 1));
  sequence.Sleep(150);
  EXPECT_EQ(stereo->sleptMs, 150u);
  // Plays the last 50 frames of the first source and 50 of the second, so growth is now reported
  // by the current item and not by a waiting one.
  ReadFrames(sequence, 100);
  EXPECT_TRUE(sequence.IsGrowing());

  LSequenceSource leading(items, 2, 8000, 1, 2.0f);
  leading.Seek(-30);
  // The 30 frames of leading silence are not part of the length, which is 100 + 100.
  EXPECT_EQ(leading.GetLength(), 200);
  const std::vector<float> lead = ReadFrames(leading, 31);
  EXPECT_EQ(lead[29], 0.0f);
  EXPECT_FLOAT_EQ(lead[30], FakeSource::Value(0, 0) + FakeSource::Value(0, 1));
}

}  // namespace
