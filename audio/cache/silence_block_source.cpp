/*
 * Fills the caller's buffer with zeros and moves the position on; the length is reported but does
 * not limit a read.
 */
#include "audio/cache/silence_block_source.h"

#include <cstring>

SilenceBlockSource::SilenceBlockSource(int32_t rateHz, uint8_t channels, int64_t lengthFrames)
    : LSoundSourceBase(rateHz, channels, kDefaultMaxAmplitude), length_(lengthFrames) {}

void SilenceBlockSource::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  memset(out, 0, static_cast<uint64_t>(frames) * channels_ * sizeof(float));
  position_ += frames;
}
