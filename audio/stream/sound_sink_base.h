#pragma once

#include <cstdint>

#include "core/text/pointers.h"

// Format of the sink that a failed set-up leaves behind.
inline constexpr int32_t kDefaultSinkRateHz = 44100;
inline constexpr uint8_t kDefaultSinkChannels = 1;

// A consumer that audio is pushed into: file writers, the sound cache writer, level analysers.
// A sink never refuses a call: failures set its error flag and later writes are discarded.
// Reference-counted and shared through LSoundSink handles; written by one thread at a time.
class LSoundSinkBase : public LRefCounted {
 public:
  // Takes `frames` interleaved frames of GetChannels() samples each.
  virtual void Write(const float* in, int64_t frames) = 0;
  // Cuts what was written to `frames` frames. Does nothing here.
  virtual void Truncate(int64_t frames);
  // What an analyser measured. 0 here.
  virtual float GetResult();
  // Completes the output when no more audio comes (final header, pad byte, chunk sizes, encoder
  // tail) and closes it. True when everything written is whole and the error flag is clear; a
  // caller checks it before it reports a file as written. A finished sink refuses further writes
  // (they set the error flag); calling it again gives the same answer. Here: the error flag alone.
  [[nodiscard]] virtual bool Finish();

  int64_t GetFramesWritten() const { return framesWritten_; }
  int32_t GetRate() const { return rate_; }
  uint8_t GetChannels() const { return channels_; }
  bool HasError() const { return error_ != 0; }
  // The system's error number (errno) of the first failed file operation, 0 when the error flag
  // was set for another reason or is clear; for a message that says why writing failed.
  int GetSystemError() const { return systemError_; }
  int32_t GetDescriptor() const { return descriptor_; }

 protected:
  // `descriptor` is a file descriptor or -1. 0 channels become 1 and set the error flag.
  LSoundSinkBase(int32_t rateHz, uint8_t channels, int32_t descriptor);
  // Sets the error flag after a failed system call, keeping its errno when none is kept yet.
  void FailWithSystemError();
  // Sets the error flag with the system error of `failed` (a wrapped sink), when it has one.
  void TakeErrorOf(const LSoundSinkBase& failed);

  int64_t framesWritten_ = 0;
  int32_t rate_;
  uint8_t channels_;
  uint8_t error_ = 0;
  int32_t descriptor_;
  int systemError_ = 0;
};
