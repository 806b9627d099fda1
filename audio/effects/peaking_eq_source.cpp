/*
 * Computes the coefficients of a peaking filter once, then runs each channel through it in place,
 * directly on the samples just read from the input. The channel histories last from one read to
 * the next, so block sizes do not affect the sound.
 */
#include "audio/effects/peaking_eq_source.h"

#include "audio/effects/stage_input.h"

#include <cmath>
#include <numbers>

PeakingEqCoefficients MakePeakingEqCoefficients(int8_t gainDb,
                                                int32_t frequencyHz,
                                                double q,
                                                int32_t rateHz) {
  // Divided by 40 because the gain at the centre is a squared: 6 dB gives a of about 1.413 and a
  // gain of about 1.995. At 0 dB a is 1, and input and output terms cancel.
  const double a = std::pow(10.0, static_cast<double>(gainDb) / 40.0);
  const double w0 = 2.0 * std::numbers::pi * frequencyHz / static_cast<double>(rateHz);
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha / a;
  PeakingEqCoefficients c;
  c.b0 = (1.0 + alpha * a) / a0;
  c.b1 = -2.0 * std::cos(w0) / a0;
  c.a1 = c.b1;
  c.b2 = (1.0 - alpha * a) / a0;
  c.a2 = (1.0 - alpha / a) / a0;
  return c;
}

LPeakingEqSource::LPeakingEqSource(const LSoundSource& input,
                                   int8_t gainDb,
                                   int32_t frequencyHz,
                                   double q)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude),
      coefficients_(MakePeakingEqCoefficients(gainDb, frequencyHz, q, rate_)) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  if (!history_.Allocate(channels_))
    status_ = kSourceNoBuffer;
}

void LPeakingEqSource::Read(float* out, int64_t frames) {
  input_->Read(out, frames);
  if (frames < 1)
    return;
  const double b0 = coefficients_.b0;
  const double b1 = coefficients_.b1;
  const double b2 = coefficients_.b2;
  const double a2 = coefficients_.a2;
  const uint32_t channels = channels_;
  for (uint32_t c = 0; c < channels; ++c) {
    History h = history_[c];
    float* sample = out + c;
    for (int64_t i = 0; i < frames; ++i, sample += channels) {
      const float x = *sample;
      // b1 = a1: the two first-order terms share one multiplication.
      const float y = static_cast<float>(b0 * x + b1 * (h.x1 - h.y1) + b2 * h.x2 - a2 * h.y2);
      *sample = y;
      // The older value must be moved first, or x1 would be lost before x2 takes it.
      h.x2 = h.x1;
      h.x1 = x;
      h.y2 = h.y1;
      h.y1 = y;
    }
    history_[c] = h;
  }
}
