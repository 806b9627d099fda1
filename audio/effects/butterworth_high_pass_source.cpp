/*
 * Computes one set of filter coefficients from cut-off and rate in the constructor, gives each
 * channel a copy, and then filters in place what the input has written to the caller's buffer. The
 * history in channelState_ carries over from one Read to the next, so splitting a read leaves the
 * filtering unchanged, until Seek zeroes it.
 */
#include "audio/effects/butterworth_high_pass_source.h"

#include "audio/effects/stage_input.h"

#include <cmath>
#include <numbers>

namespace {

// sqrt(2) as the filter's design takes it: alpha = sin(w0) / 1.414 gives the Butterworth Q.
constexpr double kTwoQ = 1.414;

}  // namespace

LButterworthHighPassSource::LButterworthHighPassSource(const LSoundSource& input, int32_t cutoffHz)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    kMaxAmplitude),
      cutoffHz_(cutoffHz < 1 ? kFallbackCutoffHz : static_cast<uint32_t>(cutoffHz)) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  const double rate = rate_ < 1 ? kFallbackRateHz : rate_;
  const double w0 = 2.0 * std::numbers::pi * cutoffHz_ / rate;
  const double alpha = std::sin(w0) / kTwoQ;
  const double a0 = 1.0 + alpha;
  const double cosW0 = std::cos(w0);
  Channel c = {};
  // For 450 Hz at a rate of 8000, b0 is about 0.7785 and b1 about -1.5571, which is -2 * b0, so a
  // constant input cancels out.
  c.b0 = static_cast<float>((1.0 + cosW0) / 2.0 / a0);
  c.b1 = static_cast<float>(-(1.0 + cosW0) / a0);
  c.a1 = static_cast<float>(-2.0 * cosW0 / a0);
  c.a2 = static_cast<float>((1.0 - alpha) / a0);
  if (!channelState_.Allocate(channels_)) {
    status_ = kSourceNoBuffer;
    return;
  }
  for (uint32_t k = 0; k < channels_; ++k)
    channelState_[k] = c;
}

void LButterworthHighPassSource::Read(float* out, int64_t frames) {
  input_->Read(out, frames);
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  for (uint32_t k = 0; k < channels; ++k) {
    // Works on a local copy, stored back after the loop so that the next Read continues from it.
    Channel c = channelState_[k];
    float* sample = out + k;
    for (int64_t i = 0; i < frames; ++i, sample += channels) {
      const float x = *sample;
      // b2 = b0 for a high-pass, so x and x2 share the coefficient.
      const float y = c.b0 * (x + c.x2) + c.b1 * c.x1 - c.a1 * c.y1 - c.a2 * c.y2;
      *sample = y;
      // Older values move first; setting x1 before x2 would lose the previous sample.
      c.x2 = c.x1;
      c.x1 = x;
      c.y2 = c.y1;
      c.y1 = y;
    }
    channelState_[k] = c;
  }
}

void LButterworthHighPassSource::Seek(int64_t frame) {
  input_->Seek(frame);
  for (uint32_t k = 0; k < channels_; ++k) {
    // The coefficients stay; samples from before the jump must not ring on.
    Channel& c = channelState_[k];
    c.x1 = c.x2 = c.y1 = c.y2 = 0.0f;
  }
}
