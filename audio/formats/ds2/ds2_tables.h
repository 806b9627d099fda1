#pragma once

#include <cstdint>

// The quantiser tables of the DS2 speech codec, by mode (0 and 6). Read-only data; any thread.
// ds2_tables.cpp says which of them are stand-ins.

inline constexpr int kDs2Mode0Coefficients = 14;
inline constexpr int kDs2Mode6Coefficients = 16;
inline constexpr int kDs2Mode0CodebookColumns = 32;
inline constexpr int kDs2Mode6CodebookColumns = 256;
inline constexpr int kDs2PulseAmplitudes = 8;

// Lattice-coefficient codebooks: row i holds the values of coefficient i, all in (-1, 1).
extern const double kDs2Mode0Codebook[kDs2Mode0Coefficients][kDs2Mode0CodebookColumns];
extern const double kDs2Mode6Codebook[kDs2Mode6Coefficients][kDs2Mode6CodebookColumns];

// Gain of the adaptive (pitch) part, by its 5-bit (mode 0) or 6-bit (mode 6) index.
extern const double kDs2Mode0PitchGain[32];
extern const double kDs2Mode6PitchGain[64];
// Gain of the pulses, by its 6-bit index.
extern const double kDs2Mode0Gain[64];
extern const double kDs2Mode6Gain[64];
// Pulse amplitude by its 3-bit code.
extern const double kDs2Mode0PulseAmplitude[kDs2PulseAmplitudes];
extern const double kDs2Mode6PulseAmplitude[kDs2PulseAmplitudes];
