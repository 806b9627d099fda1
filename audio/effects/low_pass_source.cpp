/*
 * Filters interleaved audio in place: the input fills the caller's buffer, then each channel is
 * smoothed in turn from its own last output. That state carries over between reads, so a new read
 * continues the filter instead of restarting it.
 */
#include "audio/effects/low_pass_source.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/effects/stage_input.h"

namespace {

// An input declared at 1.0 gives 2.0; above the threshold the maximum is passed on unchanged.
float DoubledMaxAmplitude(const LSoundSource& input) {
  float max = StageFormatOf(input).maxAmplitude;
  return max <= kDoubleMaxAmplitudeUpTo ? 2.0f * max : max;
}

}  // namespace

LLowPassSource::LLowPassSource(const LSoundSource& input, int32_t cutoffHz)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    DoubledMaxAmplitude(input)),
      coefficient_(0.0f),
      state_(StageFormatOf(input).channels) {
  if (IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  double a = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz / rate_);
  // A cut-off below 0 would make the filter grow without bound; it passes nothing instead.
  coefficient_ = a > 0.0 ? static_cast<float>(a) : 0.0f;
}

void LLowPassSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  input_->Read(out, frames);
  const uint32_t channels = channels_;
  const float a = coefficient_;
  for (uint32_t c = 0; c < channels; ++c) {
    float y = state_[c];
    float* sample = out + c;
    for (int64_t i = 0; i < frames; ++i, sample += channels) {
      y += (*sample - y) * a;
      *sample = y;
    }
    state_[c] = y;
  }
}

void LLowPassSource::Seek(int64_t frame) {
  input_->Seek(frame);
  // Old state would bleed the audio from before the jump into the new position.
  memset(state_.data, 0, channels_ * sizeof(float));
}
