#pragma once

#include <cstdint>

#include "audio/codecs/sink_adapter.h"
#include "core/text/containers.h"

// Sink adapters that change the channel count: each mixes the frames of one Write into its own
// buffer of kBlockFrames frames and writes them, at the same rate, to the wrapped sink. Sums are
// not clipped. A Write of more than kBlockFrames frames writes nothing and sets the error flag.
// Channel order in a frame is the file order (FL, FR, C, LFE, ...). Owned through LSoundSink
// handles; one thread at a time.
class LChannelSink : public LSinkAdapter {
 public:
  // -3 dB.
  static constexpr float kMinus3Db = 0.70794576f;

  void Write(const float* in, int64_t frames) override;

 protected:
  LChannelSink(uint8_t inputChannels, const LSoundSink& wrapped);

  // Mixes `frames` frames of `in` (GetChannels() samples each) into `out` (the wrapped sink's
  // channel count).
  virtual void Mix(const float* in, float* out, int64_t frames) const = 0;

 private:
  LArray<float> buffer_;
};

// 2 -> 1: (L + R) x 0.5.
class DownmixStereoToMonoSink : public LChannelSink {
 public:
  explicit DownmixStereoToMonoSink(const LSoundSink& wrapped) : LChannelSink(2, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// 1 -> 2: (M, M).
class UpmixMonoToStereoSink : public LChannelSink {
 public:
  explicit UpmixMonoToStereoSink(const LSoundSink& wrapped) : LChannelSink(1, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// 2 -> 4: (L, R, L, R): the rear pair repeats the front pair, as the source-side channel mix
// does for pairs it has no rule for.
class UpmixStereoTo4Sink : public LChannelSink {
 public:
  explicit UpmixStereoTo4Sink(const LSoundSink& wrapped) : LChannelSink(2, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// 2 -> 6: (L, R, L, L, L, L).
class UpmixStereoTo51Sink : public LChannelSink {
 public:
  explicit UpmixStereoTo51Sink(const LSoundSink& wrapped) : LChannelSink(2, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// 6 -> 2: L = c0 + g (c2 + c4) + 0.5 c3; R = c1 + g (c2 + c5) + 0.5 c3, g = -3 dB.
class Downmix51ToStereoSink : public LChannelSink {
 public:
  explicit Downmix51ToStereoSink(const LSoundSink& wrapped) : LChannelSink(6, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// 8 -> 2: L = c0 + g (c2 + c4) + 0.5 (c3 + c6); R = c1 + g (c2 + c5) + 0.5 (c3 + c7).
class Downmix71ToStereoSink : public LChannelSink {
 public:
  explicit Downmix71ToStereoSink(const LSoundSink& wrapped) : LChannelSink(8, wrapped) {}

 protected:
  void Mix(const float* in, float* out, int64_t frames) const override;
};

// A sink that takes `channels` channels and writes to `sink`: `sink` itself when the counts agree,
// the adapter above for 2->1, 1->2, 2->4, 2->6, 6->2 and 8->2, otherwise a null sink with the
// error flag set.
LSoundSink CreateChannelSink(const LSoundSink& sink, uint8_t channels);
