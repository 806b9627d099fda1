#pragma once

#include <cstdint>

#include "core/text/pointers.h"

// Why a source cannot deliver audio. Any value but kSourceUsable means "nothing to play": the
// source reads as silence and consumers refuse it. The numbers are stable: sources and tests
// compare them, and they are the values stored with a failed open.
enum SourceStatus : int32_t {
  kSourceUsable = 0,
  kSourceSilent = 1,              // the shared silent source, nothing opened
  kSourceInputUnusable = 2,       // a stage whose input is empty or failed
  kSourceBadFormat = 3,           // bad format or corrupt data
  kSourceCannotOpen = 4,          // the file cannot be opened
  kSourceUnknownCodec = 5,        // no built-in reader decodes the codec
  kSourceUnsupportedVariant = 7,  // a format variant the reader cannot do
  kSourceTooManyBlocks = 8,       // a Creative Voice file of over 50 blocks
  kSourceNoBuffer = 9,            // a working buffer could not be allocated
  kSourceNoChannels = 10,         // an input with 0 channels
  kSourceFormatUnreadable = 18,   // the platform file service could not read format or length
  kSourceNoCacheInfo = 19,        // an ".aud" file whose ".audinfo" is missing or lacks the format
  kSourceNoSound = 20,            // a file with a sound stream of which nothing decodes
};

// Query code: `io` points to an int64_t frame count measured at a stage's output, which the stage
// converts in place into the matching count at its input.
inline constexpr int32_t kQueryInputFrames = 6;
// Query code: `io` points to a bool that a reader whose length is an estimate (refined as it is
// read) sets to true.
inline constexpr int32_t kQueryLengthEstimated = 7;
// Query code: `io` points to a bool that a reader sets to true when its length is what the file's
// header claims, known for certain only once its sound has been decoded to the end.
inline constexpr int32_t kQueryLengthClaimed = 8;

// What a source falls back to when it is given an impossible format.
inline constexpr int32_t kDefaultSourceRateHz = 44100;
inline constexpr uint8_t kDefaultSourceChannels = 1;
// Largest magnitude assumed for a sample when nothing better is known.
inline constexpr float kDefaultMaxAmplitude = 16.0f;
// Largest magnitude a 16-bit output can take without clipping (32767 / 32768).
inline constexpr float kMaxAmplitude16Bit = 0.9999695f;

// A source of audio pulled on demand: file readers, decoders and every processing stage derive
// from it. It fills a caller's buffer with interleaved 32-bit float frames and keeps its own read
// position. Objects are reference-counted and shared through LSoundSource handles, which may be
// copied on any thread; the source itself is read by one thread at a time.
class LSoundSourceBase : public LRefCounted {
 public:
  // Fills `out` with exactly frames x channels samples from the current position and advances the
  // position by `frames`. Where there is no data the samples are zeros. Callers ask for at most
  // 8192 frames and never for more than GetLength() - GetPosition().
  virtual void Read(float* out, int64_t frames) = 0;
  // Index of the next frame Read delivers.
  virtual int64_t GetPosition() = 0;
  // Number of frames; for a growing source, the frames available so far.
  virtual int64_t GetLength() = 0;
  // Moves the read position. Does nothing here.
  virtual void Seek(int64_t frame);
  // Asks the source about its transformation; non-zero when `code` was handled. Here: 0, and `io`
  // is left alone.
  virtual int32_t Query(int32_t code, void* io);
  // True while the underlying file is still being written, so reaching GetLength() is not the end.
  virtual bool IsGrowing();
  // Waits for more data of a growing source: here simply sleeps `ms` milliseconds. The player calls
  // it without its chain lock, so it must not touch what a chain edit changes (stages forward it
  // to the input they were made with).
  virtual void Sleep(uint32_t ms);

  int32_t GetRate() const { return rate_; }
  uint8_t GetChannels() const { return channels_; }
  float GetMaxAmplitude() const { return maxAmplitude_; }
  SourceStatus GetStatus() const { return status_; }

 protected:
  // A rate below 1 becomes 44100 Hz and 0 channels become 1; either one sets kSourceBadFormat.
  LSoundSourceBase(int32_t rateHz, uint8_t channels, float maxAmplitude);

  int32_t rate_;
  uint8_t channels_;
  float maxAmplitude_;
  SourceStatus status_ = kSourceUsable;
};
