#include "audio/effects/weighting_filter_source.h"

#include "audio/effects/stage_input.h"

#include <cmath>
#include <numbers>

namespace {

// Section 1: a second-order Butterworth high-pass, K = tan(kHighPassTanScale / rate).
constexpr double kHighPassTanScale = 119.8061151453059;
constexpr double kSqrt2 = 1.4142135623730951;
// Section 2: a high shelf of A = 10^(2 / 20), w0 = kShelfOmegaScale / rate.
constexpr double kShelfGain = 1.2589254117941673;
constexpr double kShelfOmegaScale = 76618.52975536621;
constexpr double kShelfAlphaDivisor = 1.4142;
constexpr double kShelfBeta = 1.586788932685566;

}  // namespace

bool WeightingFilter::Design(int32_t rateHz) {
  highPass = WeightingSection();
  shelf = WeightingSection();
  if (rateHz == 0)
    return false;
  const double rate = static_cast<double>(rateHz);

  const double k = std::tan(kHighPassTanScale / rate);
  const double hpA0 = 1.0 + kSqrt2 * k + k * k;
  if (hpA0 == 0.0)
    return false;

  const double a = kShelfGain;
  const double w0 = kShelfOmegaScale / rate;
  const double alpha = std::sin(w0) / kShelfAlphaDivisor;
  const double cosW0 = std::cos(w0);
  const double shA0 = (a + 1.0) - (a - 1.0) * cosW0 + kShelfBeta * alpha;
  if (shA0 == 0.0)
    return false;

  highPass.b0 = 1.0 / hpA0;
  highPass.b1 = -2.0 / hpA0;
  highPass.b2 = 1.0 / hpA0;
  highPass.a1 = 2.0 * (k * k - 1.0) / hpA0;
  highPass.a2 = (1.0 - kSqrt2 * k + k * k) / hpA0;

  if (w0 >= std::numbers::pi) {
    // The shelf's corner (12.2 kHz) lies at or above the Nyquist frequency, where the design
    // turns unstable (rates below 24389 Hz): there is nothing in the band for it to lift, so it
    // passes the signal unchanged.
    shelf.b0 = 1.0;
    return true;
  }
  shelf.b0 = a * ((a + 1.0) + (a - 1.0) * cosW0 + kShelfBeta * alpha) / shA0;
  shelf.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW0) / shA0;
  shelf.b2 = a * ((a + 1.0) + (a - 1.0) * cosW0 - kShelfBeta * alpha) / shA0;
  shelf.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW0) / shA0;
  shelf.a2 = ((a + 1.0) - (a - 1.0) * cosW0 - kShelfBeta * alpha) / shA0;
  return true;
}

LWeightingFilterSource::LWeightingFilterSource(const LSoundSource& input)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  if (!filters_.Allocate(channels_)) {
    status_ = kSourceNoBuffer;
    return;
  }
  // A rate the design cannot serve leaves a channel's sections neutral (the input passes).
  for (uint32_t c = 0; c < channels_; ++c)
    (void)filters_[c].Design(rate_);
}

void LWeightingFilterSource::Read(float* out, int64_t frames) {
  input_->Read(out, frames);
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  for (uint32_t c = 0; c < channels; ++c) {
    WeightingFilter& filter = filters_[c];
    float* sample = out + c;
    for (int64_t i = 0; i < frames; ++i, sample += channels)
      *sample = filter.Process(*sample);
  }
}
