#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// One biquad section in double precision with its own history.
struct WeightingSection {
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

  double Process(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The loudness weighting of one channel: a high-pass near 38 Hz followed by a high shelf that
// lifts the upper frequencies by 2 dB, both made for the channel's rate by the bilinear transform.
// A rate of 0 (or a section whose a0 comes out as 0) leaves the filter without coefficients, and
// it then outputs zeros.
struct WeightingFilter {
  // Designs both sections for `rateHz`; false when no coefficients could be made.
  [[nodiscard]] bool Design(int32_t rateHz);
  float Process(float x) {
    return static_cast<float>(shelf.Process(highPass.Process(static_cast<double>(x))));
  }

  WeightingSection highPass;
  WeightingSection shelf;
};

// The weighting stage the level measurement of normalisation reads through: every channel of the
// input filtered by its own WeightingFilter. Owned through LSoundSource handles; one reading
// thread.
class LWeightingFilterSource : public LFilterSource {
 public:
  explicit LWeightingFilterSource(const LSoundSource& input);

  void Read(float* out, int64_t frames) override;

  const WeightingFilter& GetFilterForTesting(uint32_t channel) const { return filters_[channel]; }

 private:
  LArray<WeightingFilter> filters_;
};
