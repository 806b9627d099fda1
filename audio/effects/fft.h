#pragma once

#include <cstdint>

#include "audio/effects/aligned_array.h"

// Smallest FFT order built for any frame size.
inline constexpr uint32_t kFftMinOrder = 3;
// Largest order the tables are built for (2^30 points would already need 24 GiB of tables).
inline constexpr uint32_t kFftMaxOrder = 30;

// The smallest order n of at least kFftMinOrder with 2^n >= m - m/4: a frame of m samples gets a
// transform at least three quarters as long as itself.
uint32_t FftOrderForSize(uint64_t m);

// Complex FFT of 2^n points on separate real and imaginary arrays of `Real` (double, or float
// where a caller's error budget allows: twice the values per vector), in place, with input and
// output in natural order. The tables are worked out in double either way. The forward transform is
// scaled by 1/N, the inverse is not, so Inverse(Transform(x)) gives x back. The butterflies work by
// decimation in frequency, two stages at a time (radix 4, one radix-2 stage first for odd orders),
// each stage reading its twiddles from a contiguous table so that the inner loops run as vector
// code; a bit-reversal pass then restores natural order. Tables (bit reversal, cosine, sine, the
// stages' twiddles) are built once by Create and owned by the object; the transforms allocate
// nothing. Owned by its user (the time-stretch, the noise model); the transforms may run on any one
// thread at a time.
template <typename Real>
class BasicFft {
 public:
  // Builds the tables for 2^order points; false when the order is out of range or the memory is
  // refused, in which case the object stays unusable.
  [[nodiscard]] bool Create(uint32_t order);
  bool IsCreated() const { return size_ != 0; }

  uint32_t GetOrder() const { return order_; }
  uint64_t GetSize() const { return size_; }

  // Forward transform of re + i im, each result multiplied by 1/N.
  void Transform(Real* re, Real* im) const;
  // Forward transform without the 1/N, for callers that fold the scale into their window.
  void TransformUnscaled(Real* re, Real* im) const;
  // Inverse transform, unscaled.
  void Inverse(Real* re, Real* im) const;

  const uint64_t* BitReverseTable() const { return bitReverse_.Data(); }
  const Real* CosineTable() const { return cosine_.Data(); }
  const Real* SineTable() const { return sine_.Data(); }

 private:
  // The butterfly stages, leaving the result in bit-reversed order; `sineSign` is -1 for the
  // forward kernel e^(-i..), +1 for the inverse.
  void Butterflies(Real* re, Real* im, Real sineSign) const;
  // Puts the values back in natural order, multiplying each by `scale` when it is not 1.
  void Permute(Real* re, Real* im, Real scale) const;

  uint32_t order_ = 0;
  uint64_t size_ = 0;
  LAlignedArray<uint64_t> bitReverse_;
  LAlignedArray<Real> cosine_;
  LAlignedArray<Real> sine_;
  // For each radix-4 stage of a quarter q of at least 4 points, largest first: the cosines and
  // sines of the twiddles w^j, w^2j and w^3j for j below q (six runs of q values).
  LAlignedArray<Real> twiddles_;
  // The pairs (i, bitrev(i)) with i < bitrev(i), as pairs of indices, for the final permutation.
  LAlignedArray<uint32_t> swapPairs_;
  uint64_t pairCount_ = 0;
};

extern template class BasicFft<double>;
extern template class BasicFft<float>;

using Fft = BasicFft<double>;
using FftSingle = BasicFft<float>;
