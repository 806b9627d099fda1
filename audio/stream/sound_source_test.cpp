/*
 * Checks the reference counting of LSoundSource handles and the format fallback of
 * LSoundSourceBase. Fake sources add to a counter when destroyed, so the tests can tell both that
 * a source is freed and at which step. The shared silent source outlives every handle, so its
 * count is compared with a starting value instead.
 */
#include "audio/stream/sound_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/stream/filter_source.h"
#include "audio/stream/silence_source.h"
#include "tests/support/fake_source.h"

namespace {

// A pass-through stage that lets a test reach its input handle.
class HoldingStage : public LFilterSource {
 public:
  explicit HoldingStage(const LSoundSource& source) : LFilterSource(source) {}
  void Read(float* out, int64_t frames) override { input_->Read(out, frames); }
  // Returns the member itself, not a copy, so that a test can assign from a handle that dies with
  // the stage.
  const LSoundSource& Input() const { return input_; }
};

TEST(SoundSource, DefaultHandleIsTheSharedSilentSource) {
  LSoundSource source;
  EXPECT_EQ(source.Get(), LSilenceSource::Shared());
  EXPECT_EQ(source.GetRate(), 11025);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source.GetMaxAmplitude(), 16.0f);
  EXPECT_EQ(source.GetStatus(), kSourceSilent);
  EXPECT_EQ(source->GetLength(), 0);

  // One float more than is read, preset to 7, so that a write past the requested 100 frames shows.
  std::vector<float> buffer(101, 7.0f);
  source->Read(buffer.data(), 100);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(buffer[i], 0.0f) << i;
  EXPECT_EQ(buffer[100], 7.0f);  // exactly the frames asked for
  EXPECT_EQ(source->GetPosition(), 0);

  int64_t frames = 10;
  EXPECT_EQ(source->Query(kQueryInputFrames, &frames), 0);
  EXPECT_EQ(frames, 10);
  EXPECT_FALSE(source->IsGrowing());
}

TEST(SoundSource, ReleasingEveryHandleNeverFreesTheSharedSource) {
  LSilenceSource* shared = LSilenceSource::Shared();
  // Only the difference matters, as the process itself keeps a reference to the shared source.
  const int32_t before = shared->RefCount();
  {
    LSoundSource a;
    LSoundSource b(a);
    LSoundSource c = LSoundSource::Share(nullptr);
    LSoundSource d = LSoundSource::Adopt(nullptr);
    int destroyed = 0;
    LSoundSource e = MakeSource<FakeSource>(8000, 1, 10, &destroyed);
    e.Reset();
    EXPECT_EQ(destroyed, 1);
    a = b;  // same object: nothing changes
    // The five are a, b, c, d and e, which came back to the shared source through Reset.
    EXPECT_EQ(shared->RefCount(), before + 5);
  }
  EXPECT_EQ(shared->RefCount(), before);
  { LSoundSource last; }
  // Still alive and usable (ASan reports any use after free).
  EXPECT_EQ(shared->RefCount(), before);
  EXPECT_EQ(LSoundSource().GetStatus(), kSourceSilent);
}

TEST(SoundSource, CopiesAndAssignmentsCountReferences) {
  int destroyedA = 0;
  int destroyedB = 0;
  LSoundSource a = MakeSource<FakeSource>(8000, 1, 10, &destroyedA);
  // A plain pointer adds no reference; it is valid only while some handle still holds A.
  FakeSource* rawA = static_cast<FakeSource*>(a.Get());
  EXPECT_EQ(rawA->RefCount(), 1);
  {
    LSoundSource copy(a);
    EXPECT_EQ(rawA->RefCount(), 2);
    copy = copy;
    EXPECT_EQ(rawA->RefCount(), 2);
  }
  EXPECT_EQ(rawA->RefCount(), 1);

  LSoundSource shared = LSoundSource::Share(rawA);  // a new reference
  EXPECT_EQ(rawA->RefCount(), 2);

  LSoundSource b = MakeSource<FakeSource>(8000, 1, 10, &destroyedB);
  // A drops from 2 to 1 here, since `shared` still holds it, and to 0 with the next assignment.
  a = b;
  shared = b;
  EXPECT_EQ(destroyedA, 1);  // the last reference went with the second assignment
  // Held by b, a and shared.
  EXPECT_EQ(b->RefCount(), 3);
  a.Reset();
  shared.Reset();
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(destroyedB, 0);
}

TEST(SoundSource, AssignmentFromInsideTheOldSourceKeepsTheNewOneAlive) {
  // The handle being assigned lives inside the source the target lets go of.
  int destroyedInput = 0;
  LSoundSource input = MakeSource<FakeSource>(8000, 2, 10, &destroyedInput);
  LSoundSource stage = MakeSource<HoldingStage>(input);
  // From here the stage's own input handle is the only thing keeping the fake source alive.
  input.Reset();
  // Releasing the stage destroys the handle on the right-hand side. The input's count must
  // therefore rise from 1 to 2 first, then fall back to 1 as the stage dies; releasing first would
  // free the input before it was taken over.
  stage = static_cast<HoldingStage*>(stage.Get())->Input();
  EXPECT_EQ(destroyedInput, 0);
  EXPECT_EQ(stage->RefCount(), 1);
  EXPECT_EQ(stage.GetChannels(), 2);
}

TEST(SoundSource, StatusConstructionGivesAnOwnSilentSource) {
  LSoundSource failed(kSourceCannotOpen);
  EXPECT_NE(failed.Get(), LSilenceSource::Shared());
  EXPECT_EQ(failed.GetStatus(), kSourceCannotOpen);
  EXPECT_EQ(failed.GetRate(), 11025);
  EXPECT_EQ(failed.GetMaxAmplitude(), 16.0f);
  // The new source starts with a count of one, which the handle takes over without adding another.
  EXPECT_EQ(failed->RefCount(), 1);  // freed by the handle: LeakSanitizer checks it
  float samples[4] = {1, 1, 1, 1};
  failed->Read(samples, 4);
  for (float v : samples)
    EXPECT_EQ(v, 0.0f);
}

TEST(SoundSourceBase, ImpossibleFormatFallsBackAndSetsBadFormat) {
  struct Case {
    int32_t rate;
    uint8_t channels;
    int32_t wantRate;
    uint8_t wantChannels;
    int32_t wantStatus;
  };
  // Rate and channels are replaced independently: -5 Hz with 2 channels keeps the 2 channels. The
  // last row is the lowest format accepted unchanged.
  const Case cases[] = {
      {0, 0, 44100, 1, kSourceBadFormat},
      {-5, 2, 44100, 2, kSourceBadFormat},
      {8000, 0, 8000, 1, kSourceBadFormat},
      {1, 1, 1, 1, kSourceUsable},
  };
  for (const Case& c : cases) {
    FakeSource source(c.rate, c.channels, 0);
    EXPECT_EQ(source.GetRate(), c.wantRate) << c.rate;
    EXPECT_EQ(source.GetChannels(), c.wantChannels) << c.rate;
    EXPECT_EQ(source.GetStatus(), c.wantStatus) << c.rate;
  }
}

}  // namespace
