/*
 * Allocates a window and fills it point by point. Hann and Hamming divide by the size, leaving out
 * the repeated end point, while the sine form divides by size - 1 and includes both ends.
 */
#include "audio/effects/fft_window.h"

#include <cmath>
#include <numbers>

bool MakeFftWindow(FftWindowKind kind, uint64_t size, LAlignedArray<double>* window) {
  if (!window->Allocate(size))
    return false;
  const double n = static_cast<double>(size);
  for (uint64_t i = 0; i < size; ++i) {
    const double x = static_cast<double>(i);
    double value = 0.0;
    switch (kind) {
      case FftWindowKind::kHamming:
        value = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * x / n);
        break;
      case FftWindowKind::kHann:
        // For size 8, point 2 gives 0.5 (1 - cos(pi/2)) = 0.5.
        value = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * x / n));
        break;
      case FftWindowKind::kSine:
        // A one-point window would divide by zero: it is the single value 1.
        value =
            size > 1 ? std::cos(std::numbers::pi * x / (n - 1.0) - std::numbers::pi / 2.0) : 1.0;
        break;
    }
    (*window)[i] = value;
  }
  return true;
}
