#include "audio/effects/one_pole_high_pass_source.h"

#include "audio/effects/stage_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The amplitude below which the stage reports twice the input's maximum: the low-pass share
// subtracted can at most double a sample's magnitude.

// Samples in the block that settling reads through.
constexpr int64_t kSettleBlockSamples = 4096;

// The low-pass share subtracted can at most double a sample's magnitude.
float MaxAmplitudeFor(const LSoundSource& input) {
  const float inputMax = StageFormatOf(input).maxAmplitude;
  return inputMax <= kDoubleMaxAmplitudeUpTo ? 2.0f * inputMax : inputMax;
}

}  // namespace

LOnePoleHighPassSource::LOnePoleHighPassSource(const LSoundSource& input,
                                               int32_t frequencyHz,
                                               int32_t strengthPercent)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    MaxAmplitudeFor(input)),
      a_(static_cast<float>(
          1.0 - std::exp(-2.0 * std::numbers::pi * frequencyHz / static_cast<double>(rate_)))),
      strengthPercent_(strengthPercent) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  if (!lowPassed_.Allocate(channels_))
    status_ = kSourceNoBuffer;
}

void LOnePoleHighPassSource::Read(float* out, int64_t frames) {
  input_->Read(out, frames);
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  const float strength = static_cast<float>(strengthPercent_);
  const float a = a_;
  for (uint32_t c = 0; c < channels; ++c) {
    float low = lowPassed_[c];
    float* sample = out + c;
    for (int64_t i = 0; i < frames; ++i, sample += channels) {
      const float y = *sample - low * strength / 100.0f;
      *sample = y;
      low += a * y;
    }
    lowPassed_[c] = low;
  }
}

void LOnePoleHighPassSource::Seek(int64_t frame) {
  input_->Seek(frame);
  // Run the filter over the stretch just before the target (the values are kept, not cleared) so
  // that it has settled when the target frame is read.
  const int64_t settle = std::min<int64_t>(kSettleFrames, input_->GetPosition());
  if (settle < 1)
    return;
  input_->Seek(input_->GetPosition() - settle);
  float block[kSettleBlockSamples];
  const int64_t blockFrames = kSettleBlockSamples / channels_;
  for (int64_t done = 0; done < settle;) {
    const int64_t n = std::min(settle - done, blockFrames);
    Read(block, n);
    done += n;
  }
}
