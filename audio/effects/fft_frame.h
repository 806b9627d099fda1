#pragma once

#include <cstdint>

#include "audio/effects/aligned_array.h"

// One frame of complex spectrum (or signal) for the FFT: real and imaginary parts, each an array
// of N doubles on a 16-byte boundary. Owned by its user (the noise model, the calling process);
// one thread at a time.
class FftFrame {
 public:
  // Allocates both parts with `size` zeroed values; false when the memory is refused.
  [[nodiscard]] bool Allocate(uint64_t size);
  bool IsAllocated() const { return real_.IsAllocated() && imag_.IsAllocated(); }

  // real[i] = samples[channel + i x channels] x window[i] for i below `size`, imaginary part 0.
  void LoadWindowed(const float* samples,
                    uint64_t size,
                    const double* window,
                    uint32_t channels,
                    uint32_t channel);
  // Makes the spectrum that of a real signal: X[N - k] = conjugate of X[k] for k from 1 to
  // N/2 - 1; bins 0 and N/2 stay as they are.
  void CompleteSymmetric(uint64_t size);

  double* Real() const { return real_.Data(); }
  double* Imag() const { return imag_.Data(); }

 private:
  LAlignedArray<double> real_;
  LAlignedArray<double> imag_;
};
