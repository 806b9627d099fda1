/*
 * Checks LSoundSink, the counted handle to an audio sink, and the defaults its sinks fall back to.
 * The tests make sinks through MakeSink or on the stack, write frames and read the format, error
 * flag and frame count back. A sink that counts its own destruction shows when the last handle
 * lets go.
 */
#include "audio/stream/sound_sink.h"

#include <gtest/gtest.h>

#include "audio/stream/null_sink.h"

namespace {

// Counts the frames it is given and its own destruction.
class CountingSink : public LSoundSinkBase {
 public:
  CountingSink(uint8_t channels, int* destroyed)
      : LSoundSinkBase(8000, channels, 5), destroyed_(destroyed) {}
  // Reports through a pointer because the sink is gone when the test looks; the int must outlive
  // every handle to the sink.
  ~CountingSink() override { ++*destroyed_; }
  void Write(const float*, int64_t frames) override { framesWritten_ += frames; }

 private:
  int* destroyed_;
};

// Used for default, null-shared and reset handles alike, so all three must behave the same: writes
// are accepted but not counted.
void ExpectFailedNullSink(const LSoundSink& sink) {
  EXPECT_EQ(sink->GetRate(), 44100);
  EXPECT_EQ(sink->GetChannels(), 1);
  EXPECT_EQ(sink->GetDescriptor(), -1);
  EXPECT_TRUE(sink->HasError());
  const float samples[2] = {0.5f, 0.5f};
  sink->Write(samples, 2);
  EXPECT_EQ(sink->GetFramesWritten(), 0);
}

TEST(SoundSink, NullSinkAcceptsEverythingWithoutError) {
  LSoundSink sink = MakeSink<LNullSink>(22050, 2, -1);
  const float samples[8] = {};
  sink->Write(samples, 4);
  // A null buffer is allowed when no frames are asked for.
  sink->Write(nullptr, 0);
  sink->Truncate(1);
  EXPECT_FALSE(sink->HasError());
  EXPECT_EQ(sink->GetRate(), 22050);
  EXPECT_EQ(sink->GetChannels(), 2);
  EXPECT_EQ(sink->GetResult(), 0.0f);
}

TEST(SoundSink, NoChannelsBecomeOneAndSetTheErrorFlag) {
  LNullSink sink(8000, 0, -1);
  EXPECT_EQ(sink.GetChannels(), 1);
  EXPECT_TRUE(sink.HasError());
}

TEST(SoundSink, EmptyOrResetHandleHoldsAFailedNullSink) {
  ExpectFailedNullSink(LSoundSink());
  ExpectFailedNullSink(LSoundSink::Share(nullptr));

  int destroyed = 0;
  LSoundSink sink = MakeSink<CountingSink>(2, &destroyed);
  const float samples[4] = {};
  // Four samples over 2 channels make 2 frames, the unit the count uses.
  sink->Write(samples, 2);
  EXPECT_EQ(sink->GetFramesWritten(), 2);
  EXPECT_FALSE(sink->HasError());
  sink.Reset();
  EXPECT_EQ(destroyed, 1);
  ExpectFailedNullSink(sink);
}

TEST(SoundSink, CopiesShareAndTheLastReleaseDeletes) {
  int destroyedA = 0;
  int destroyedB = 0;
  LSoundSink a = MakeSink<CountingSink>(1, &destroyedA);
  LSoundSink b = MakeSink<CountingSink>(1, &destroyedB);
  {
    LSoundSink copy(a);
    EXPECT_EQ(a->RefCount(), 2);
    // Self-assignment must not release the reference it is about to keep.
    copy = copy;
    EXPECT_EQ(a->RefCount(), 2);
    copy = b;
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 2);
  }
  // The inner copy has already gone, so this drops A's last reference and deletes it, while B goes
  // from 1 to 2.
  a = b;
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(b->RefCount(), 2);
  a.Reset();
  b.Reset();
  EXPECT_EQ(destroyedB, 1);
}

}  // namespace
