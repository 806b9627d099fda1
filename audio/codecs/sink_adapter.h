#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"

// Base of the sink adapters, which take frames of their own rate and channel count and pass them
// on, converted, to the sink they wrap. It holds the wrapped sink, passes Truncate and the finish
// step on to it, and takes over its error flag after every call, so that a failure of the file at
// the end of a chain shows on the sink the producer writes to. Owned through LSoundSink handles;
// one thread at a time.
class LSinkAdapter : public LSoundSinkBase {
 public:
  // Frames one Write may carry.
  static constexpr int64_t kBlockFrames = 8192;

  // Passes `frames` on and takes over the wrapped sink's frame count.
  void Truncate(int64_t frames) override;
  // Flushes what the adapter holds (FlushTail), then finishes the wrapped sink.
  [[nodiscard]] bool Finish() override;

  const LSoundSink& Wrapped() const { return wrapped_; }

 protected:
  LSinkAdapter(int32_t rateHz, uint8_t channels, const LSoundSink& wrapped);
  ~LSinkAdapter() override;

  // Writes frames the adapter still holds to the wrapped sink. Nothing here.
  virtual void FlushTail() {}
  // Sets the error flag when the wrapped sink has it.
  void TakeWrappedError();
  // False (with the error flag set) when a Write cannot be taken: after the finish step.
  bool AcceptsWrites();

  LSoundSink wrapped_;
  bool finished_ = false;
};
