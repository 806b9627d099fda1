#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Coefficients of one peaking equaliser band (the audio cookbook's peaking biquad), divided by a0.
// b1 equals a1 for this filter, so it is kept once.
struct PeakingEqCoefficients {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
};

// Cookbook coefficients for a band of `gainDb` at `frequencyHz` with quality `q` at `rateHz`.
PeakingEqCoefficients MakePeakingEqCoefficients(int8_t gainDb,
                                                int32_t frequencyHz,
                                                double q,
                                                int32_t rateHz);

// The stage of one equaliser band: a peaking biquad that raises or lowers the frequencies around
// its centre. Each channel keeps its own history, so the channels of a stereo source never mix.
// Format and maximum amplitude are the input's. Built by the equaliser band effect; owned through
// LSoundSource handles; read by one thread at a time.
class LPeakingEqSource : public LFilterSource {
 public:
  LPeakingEqSource(const LSoundSource& input, int8_t gainDb, int32_t frequencyHz, double q);

  void Read(float* out, int64_t frames) override;

  const PeakingEqCoefficients& GetCoefficients() const { return coefficients_; }

 private:
  // Input and output history of one channel, kept as floats like the samples.
  struct History {
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
  };

  PeakingEqCoefficients coefficients_;
  LArray<History> history_;
};
