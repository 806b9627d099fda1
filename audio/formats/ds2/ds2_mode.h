#pragma once

#include <cstdint>

// The two codec modes of DS2 and what each fixes: rate, frame layout, field widths and tables.
// Constant data; any thread.

inline constexpr int kDs2MaxCoefficients = 16;
inline constexpr int kDs2MaxPulses = 11;
inline constexpr int kDs2Subframes = 4;
inline constexpr int kDs2MaxFrameBytes = 56;
inline constexpr int kDs2MaxFrameSamples = 288;
inline constexpr int kDs2MaxLag = 300;

struct Ds2Mode {
  int32_t mode;              // 0 or 6
  int32_t rateHz;            // 12000 or 16000
  int32_t frameBytes;        // 41 or 56
  int32_t frameSamples;      // 288 or 256
  int32_t subframeLength;    // 72 or 64
  int32_t coefficients;      // lattice order: 14 or 16
  int32_t pulses;            // per subframe: 7 or 11
  int32_t minLag;            // 36 or 45
  int32_t maxLag;            // 186 or 300: also the excitation history's length
  int32_t relativeLagRange;  // 48 or 256
  int32_t lagCodeBits;       // per subframe; 0 in mode 0, whose lags come in one combined value
  int32_t pitchGainBits;     // 5 or 6
  int32_t pulseIndexBits;    // 31 or 40
  int32_t gainBits;          // 6
  int32_t amplitudeBits;     // 3
  int32_t combinedLagBits;   // 24 in mode 0, else 0
  uint64_t maxPulseIndex;    // pulse-position indexes are limited to this
  int32_t pulseSearchStart;  // the first position the pulse search tries
  const uint8_t* coefficientBits;  // `coefficients` widths
  const double* codebook;          // `coefficients` rows of `codebookColumns`
  int32_t codebookColumns;
  const double* pitchGain;
  const double* gain;
  const double* pulseAmplitude;
};

// The parameters of `mode`, or null when it is neither 0 nor 6.
const Ds2Mode* FindDs2Mode(int32_t mode);
