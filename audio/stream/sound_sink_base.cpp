/*
 * Holds the error state that sinks share: the flag is raised here but never cleared, and the first
 * non-zero system error is kept.
 */
#include "audio/stream/sound_sink_base.h"

#include <cerrno>

LSoundSinkBase::LSoundSinkBase(int32_t rateHz, uint8_t channels, int32_t descriptor)
    : rate_(rateHz), channels_(channels), descriptor_(descriptor) {
  if (channels_ == 0) {
    channels_ = kDefaultSinkChannels;
    error_ = 1;
  }
}

void LSoundSinkBase::FailWithSystemError() {
  // Call this straight after the failure, before another call can overwrite errno.
  if (!systemError_)
    systemError_ = errno;
  error_ = 1;
}

void LSoundSinkBase::TakeErrorOf(const LSoundSinkBase& failed) {
  if (!systemError_)
    systemError_ = failed.systemError_;
  error_ = 1;
}

void LSoundSinkBase::Truncate(int64_t) {}

float LSoundSinkBase::GetResult() {
  return 0.0f;
}

bool LSoundSinkBase::Finish() {
  return !HasError();
}
