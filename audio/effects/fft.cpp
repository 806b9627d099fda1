#include "audio/effects/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

uint32_t FftOrderForSize(uint64_t m) {
  const uint64_t wanted = m - m / 4;
  uint32_t order = kFftMinOrder;
  while (order < 63 && (uint64_t{1} << order) < wanted)
    ++order;
  return order;
}

bool Fft::Create(uint32_t order) {
  order_ = 0;
  size_ = 0;
  if (order > kFftMaxOrder)
    return false;
  const uint64_t size = uint64_t{1} << order;
  if (!bitReverse_.Allocate(size) || !cosine_.Allocate(size) || !sine_.Allocate(size)) {
    bitReverse_.Reset();
    cosine_.Reset();
    sine_.Reset();
    return false;
  }
  for (uint64_t i = 0; i < size; ++i) {
    uint64_t reversed = 0;
    for (uint32_t bit = 0; bit < order; ++bit)
      reversed |= ((i >> bit) & 1) << (order - 1 - bit);
    bitReverse_[i] = reversed;
    const double angle =
        2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
    cosine_[i] = std::cos(angle);
    sine_[i] = std::sin(angle);
  }
  order_ = order;
  size_ = size;
  return true;
}

void Fft::Transform(double* re, double* im) const {
  if (!size_)
    return;
  Butterflies(re, im, -1.0);
  Permute(re, im, 1.0 / static_cast<double>(size_));
}

void Fft::Inverse(double* re, double* im) const {
  if (!size_)
    return;
  Butterflies(re, im, 1.0);
  Permute(re, im, 1.0);
}

void Fft::Butterflies(double* re, double* im, double sineSign) const {
  const uint64_t* bitReverse = bitReverse_.Data();
  const double* cosine = cosine_.Data();
  const double* sine = sine_.Data();
  // Natural-order input, bit-reversed output: within a stage every group of 2 x half points uses
  // one twiddle, and the groups take the twiddles in bit-reversed order.
  for (uint32_t stage = 0; stage < order_; ++stage) {
    const uint64_t half = size_ >> (stage + 1);
    const uint64_t groups = uint64_t{1} << stage;
    if (half == 1) {
      // The last stage: one butterfly per group, on neighbouring points.
      for (uint64_t g = 0; g < groups; ++g) {
        const uint64_t index = bitReverse[2 * g];
        const double wr = cosine[index];
        const double wi = sineSign * sine[index];
        double* ar = re + 2 * g;
        double* ai = im + 2 * g;
        const double tr = wr * ar[1] - wi * ai[1];
        const double ti = wr * ai[1] + wi * ar[1];
        ar[1] = ar[0] - tr;
        ai[1] = ai[0] - ti;
        ar[0] += tr;
        ai[0] += ti;
      }
      continue;
    }
    for (uint64_t g = 0; g < groups; ++g) {
      const uint64_t index = bitReverse[2 * g];
      const double wr = cosine[index];
      const double wi = sineSign * sine[index];
      double* ar = re + g * 2 * half;
      double* ai = im + g * 2 * half;
      double* br = ar + half;
      double* bi = ai + half;
      for (uint64_t j = 0; j < half; ++j) {
        const double tr = wr * br[j] - wi * bi[j];
        const double ti = wr * bi[j] + wi * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
      }
    }
  }
}

void Fft::Permute(double* re, double* im, double scale) const {
  const uint64_t* bitReverse = bitReverse_.Data();
  for (uint64_t i = 0; i < size_; ++i) {
    const uint64_t j = bitReverse[i];
    if (j > i) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  if (scale != 1.0) {
    for (uint64_t i = 0; i < size_; ++i) {
      re[i] *= scale;
      im[i] *= scale;
    }
  }
}
