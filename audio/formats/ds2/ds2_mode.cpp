#include "audio/formats/ds2/ds2_mode.h"

#include "audio/formats/ds2/ds2_tables.h"

namespace {

constexpr uint8_t kMode0CoefficientBits[kDs2Mode0Coefficients] = {5, 5, 4, 4, 4, 4, 4,
                                                                  4, 3, 3, 3, 3, 3, 3};
constexpr uint8_t kMode6CoefficientBits[kDs2Mode6Coefficients] = {7, 7, 6, 6, 5, 5, 5, 5,
                                                                  5, 4, 4, 4, 4, 3, 3, 3};

// C(72, 7) - 1 and C(64, 11): the largest pulse-position indexes that name real placements (the
// mode-6 limit lets one index past them through, whose first pulse then lies outside the
// subframe and adds nothing).
constexpr uint64_t kMode0MaxPulseIndex = 1473109703;
constexpr uint64_t kMode6MaxPulseIndex = 743595781824;

const Ds2Mode kModes[] = {
    {0,
     12000,
     41,
     288,
     72,
     kDs2Mode0Coefficients,
     7,
     36,
     186,
     48,
     0,
     5,
     31,
     6,
     3,
     24,
     kMode0MaxPulseIndex,
     71,
     kMode0CoefficientBits,
     &kDs2Mode0Codebook[0][0],
     kDs2Mode0CodebookColumns,
     kDs2Mode0PitchGain,
     kDs2Mode0Gain,
     kDs2Mode0PulseAmplitude},
    {6,
     16000,
     56,
     256,
     64,
     kDs2Mode6Coefficients,
     11,
     45,
     300,
     256,
     8,
     6,
     40,
     6,
     3,
     0,
     kMode6MaxPulseIndex,
     64,
     kMode6CoefficientBits,
     &kDs2Mode6Codebook[0][0],
     kDs2Mode6CodebookColumns,
     kDs2Mode6PitchGain,
     kDs2Mode6Gain,
     kDs2Mode6PulseAmplitude},
};

}  // namespace

const Ds2Mode* FindDs2Mode(int32_t mode) {
  for (const Ds2Mode& m : kModes) {
    if (m.mode == mode)
      return &m;
  }
  return nullptr;
}
