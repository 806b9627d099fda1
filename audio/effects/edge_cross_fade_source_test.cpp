/*
 * Checks the edge crossfade on two fake sources whose values differ by an offset, so a wrong
 * weight or a wrong frame of either source shows in the output. One set of expected edges is
 * applied to a whole read and to reads of several block sizes, and a last case makes head and tail
 * overlap.
 */
#include "audio/effects/edge_cross_fade_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;

// A: 20 frames, B: 30 frames (offset 1.0 tells them apart), F = 4, stereo.
struct Fixture {
  // The adopted handles own both sources; the raw pointers just give access, so the fixture
  // deletes neither.
  FakeSource* a = new FakeSource(8000, 2, 20);
  FakeSource* b = new FakeSource(8000, 2, 30);
  LSoundSource stage;
  Fixture() {
    b->offset = 1.0f;
    stage = LSoundSource::Adopt(
        new LEdgeCrossFadeSource(LSoundSource::Adopt(a), LSoundSource::Adopt(b), 4));
  }
  static float A(int64_t f, uint32_t c) { return FakeSource::Value(f, c); }
  static float B(int64_t f, uint32_t c) { return FakeSource::Value(f, c, 1.0f); }
};

// The tail starts at E = 20 - 4 = 16 and pairs frame i of A with frame 26 + (i - 16) of B, so 17
// meets 27 and 19 meets 29. B's weight there is (i - 16) / 4.
void ExpectEdges(const std::vector<float>& out) {
  for (uint32_t c = 0; c < 2; ++c) {
    EXPECT_FLOAT_EQ(out[0 * 2 + c], Fixture::B(0, c));  // all B
    EXPECT_FLOAT_EQ(out[2 * 2 + c], 0.5f * Fixture::B(2, c) + 0.5f * Fixture::A(2, c));
    EXPECT_FLOAT_EQ(out[4 * 2 + c], Fixture::A(4, c));  // all A
    EXPECT_FLOAT_EQ(out[10 * 2 + c], Fixture::A(10, c));
    EXPECT_FLOAT_EQ(out[16 * 2 + c], Fixture::A(16, c));  // E: all A
    EXPECT_FLOAT_EQ(out[19 * 2 + c], 0.75f * Fixture::B(29, c) + 0.25f * Fixture::A(19, c));
    EXPECT_FLOAT_EQ(out[17 * 2 + c], 0.25f * Fixture::B(27, c) + 0.75f * Fixture::A(17, c));
  }
}

TEST(EdgeCrossFadeSource, FadesInFromBAndOutIntoBsEnd) {
  Fixture f;
  EXPECT_EQ(f.stage->GetLength(), 20);
  ExpectEdges(ReadFrames(*f.stage.Get(), 20, 20));
  EXPECT_EQ(f.stage->GetPosition(), 20);
}

TEST(EdgeCrossFadeSource, SameFramesInSmallReads) {
  // Blocks of 3 and 5 make one read straddle a fade boundary: frames 3 to 5 cross the head's end,
  // frames 15 to 19 the tail's start.
  for (int64_t block : {1, 3, 5, 7}) {
    Fixture f;
    ExpectEdges(ReadFrames(*f.stage.Get(), 20, block));
  }
}

TEST(EdgeCrossFadeSource, ShortMainSourceStillEndsInB) {
  FakeSource* a = new FakeSource(8000, 1, 6);
  FakeSource* b = new FakeSource(8000, 1, 30);
  b->offset = 1.0f;
  LEdgeCrossFadeSource stage(LSoundSource::Adopt(a), LSoundSource::Adopt(b), 4);
  const std::vector<float> out = ReadFrames(stage, 6);
  // E = 2: the head covers frames 0-3, the tail frames 2-5 fade into B's last four frames.
  EXPECT_FLOAT_EQ(out[5], 0.75f * FakeSource::Value(29, 0, 1.0f) + 0.25f * FakeSource::Value(5, 0));
}

}  // namespace
