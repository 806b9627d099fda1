#pragma once

#include <cstdint>

#include "audio/effects/aligned_array.h"

// The analysis windows the spectral stages use.
enum class FftWindowKind {
  kHamming,  // 0.54 - 0.46 cos(2 pi i / N)
  kHann,     // 0.5 (1 - cos(2 pi i / N))
  kSine,     // cos(pi i / (N - 1) - pi / 2)
};

// Fills `window` with `size` values of the given window (periodic forms, as the FFT frames want);
// false when the memory is refused.
[[nodiscard]] bool MakeFftWindow(FftWindowKind kind, uint64_t size, LAlignedArray<double>* window);
