/*
 * Keeps the real and imaginary arrays of a frame in step: both are allocated or Allocate fails,
 * and the loops below write them in pairs without checking the pointers or the size.
 */
#include "audio/effects/fft_frame.h"

bool FftFrame::Allocate(uint64_t size) {
  if (real_.Allocate(size) && imag_.Allocate(size))
    return true;
  real_.Reset();
  imag_.Reset();
  return false;
}

void FftFrame::LoadWindowed(const float* samples,
                            uint64_t size,
                            const double* window,
                            uint32_t channels,
                            uint32_t channel) {
  double* re = real_.Data();
  double* im = imag_.Data();
  const float* sample = samples + channel;
  for (uint64_t i = 0; i < size; ++i, sample += channels) {
    re[i] = static_cast<double>(*sample) * window[i];
    im[i] = 0.0;
  }
}

void FftFrame::CompleteSymmetric(uint64_t size) {
  double* re = real_.Data();
  double* im = imag_.Data();
  // For size 8, k runs from 1 to 3 and fills bins 7, 6 and 5.
  for (uint64_t k = 1; k < size / 2; ++k) {
    re[size - k] = re[k];
    im[size - k] = -im[k];
  }
}
