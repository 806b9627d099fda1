#include "audio/effects/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/system/vector_clones.h"

namespace {

// Stages smaller than this quarter are done without twiddles (all of them are 1).
constexpr uint64_t kSmallestTwiddledQuarter = 4;

// The first stage of an odd order: pairs half a transform apart, the difference turned by w^j.
template <typename Real>
inline void Radix2Pairs(Real* __restrict re,
                        Real* __restrict im,
                        Real* __restrict br,
                        Real* __restrict bi,
                        uint64_t half,
                        const Real* __restrict cosine,
                        const Real* __restrict sine,
                        Real sineSign) {
  for (uint64_t j = 0; j < half; ++j) {
    const Real wr = cosine[j];
    const Real wi = sineSign * sine[j];
    const Real dr = re[j] - br[j];
    const Real di = im[j] - bi[j];
    re[j] += br[j];
    im[j] += bi[j];
    br[j] = dr * wr - di * wi;
    bi[j] = dr * wi + di * wr;
  }
}

template <typename Real>
TARVEL_VECTOR_CLONES void Radix2Stage(Real* re,
                                      Real* im,
                                      uint64_t half,
                                      const Real* cosine,
                                      const Real* sine,
                                      Real sineSign) {
  Radix2Pairs(re, im, re + half, im + half, half, cosine, sine, sineSign);
}

// One group of two stages at once on 4 x quarter points: the outputs go to the places two radix-2
// stages would give them (residues 0, 2, 1, 3 of the frequency modulo 4), each turned by its
// twiddle. The quarters never overlap, which the restrict qualifiers tell the vectoriser.
template <typename Real>
inline void Radix4Group(Real* __restrict r0,
                        Real* __restrict i0,
                        Real* __restrict r1,
                        Real* __restrict i1,
                        Real* __restrict r2,
                        Real* __restrict i2,
                        Real* __restrict r3,
                        Real* __restrict i3,
                        uint64_t quarter,
                        const Real* __restrict twiddles,
                        Real sineSign) {
  const Real* w1r = twiddles;
  const Real* w1i = w1r + quarter;
  const Real* w2r = w1i + quarter;
  const Real* w2i = w2r + quarter;
  const Real* w3r = w2i + quarter;
  const Real* w3i = w3r + quarter;
  for (uint64_t j = 0; j < quarter; ++j) {
    const Real sumEvenR = r0[j] + r2[j];
    const Real sumEvenI = i0[j] + i2[j];
    const Real diffEvenR = r0[j] - r2[j];
    const Real diffEvenI = i0[j] - i2[j];
    const Real sumOddR = r1[j] + r3[j];
    const Real sumOddI = i1[j] + i3[j];
    // (a1 - a3) times -i (forward) or i (inverse).
    const Real turnedR = -sineSign * (i1[j] - i3[j]);
    const Real turnedI = sineSign * (r1[j] - r3[j]);

    const Real y1r = sumEvenR - sumOddR;  // frequency residue 2
    const Real y1i = sumEvenI - sumOddI;
    const Real y2r = diffEvenR + turnedR;  // residue 1
    const Real y2i = diffEvenI + turnedI;
    const Real y3r = diffEvenR - turnedR;  // residue 3
    const Real y3i = diffEvenI - turnedI;
    r0[j] = sumEvenR + sumOddR;
    i0[j] = sumEvenI + sumOddI;
    const Real c1 = w1r[j], s1 = sineSign * w1i[j];
    const Real c2 = w2r[j], s2 = sineSign * w2i[j];
    const Real c3 = w3r[j], s3 = sineSign * w3i[j];
    r1[j] = y1r * c2 - y1i * s2;
    i1[j] = y1r * s2 + y1i * c2;
    r2[j] = y2r * c1 - y2i * s1;
    i2[j] = y2r * s1 + y2i * c1;
    r3[j] = y3r * c3 - y3i * s3;
    i3[j] = y3r * s3 + y3i * c3;
  }
}

// Two stages on every group of 4 x quarter points.
template <typename Real>
TARVEL_VECTOR_CLONES void Radix4Stage(Real* re,
                                      Real* im,
                                      uint64_t size,
                                      uint64_t quarter,
                                      const Real* twiddles,
                                      Real sineSign) {
  for (uint64_t base = 0; base < size; base += 4 * quarter) {
    Real* r = re + base;
    Real* i = im + base;
    Radix4Group(r, i, r + quarter, i + quarter, r + 2 * quarter, i + 2 * quarter, r + 3 * quarter,
                i + 3 * quarter, quarter, twiddles, sineSign);
  }
}

// The last radix-4 stage: groups of four neighbouring points, no twiddles.
template <typename Real>
inline void LastRadix4Groups(Real* __restrict re,
                             Real* __restrict im,
                             uint64_t size,
                             Real sineSign) {
  for (uint64_t base = 0; base < size; base += 4) {
    Real* r = re + base;
    Real* i = im + base;
    const Real sumEvenR = r[0] + r[2];
    const Real sumEvenI = i[0] + i[2];
    const Real diffEvenR = r[0] - r[2];
    const Real diffEvenI = i[0] - i[2];
    const Real sumOddR = r[1] + r[3];
    const Real sumOddI = i[1] + i[3];
    const Real turnedR = -sineSign * (i[1] - i[3]);
    const Real turnedI = sineSign * (r[1] - r[3]);
    r[0] = sumEvenR + sumOddR;
    i[0] = sumEvenI + sumOddI;
    r[1] = sumEvenR - sumOddR;
    i[1] = sumEvenI - sumOddI;
    r[2] = diffEvenR + turnedR;
    i[2] = diffEvenI + turnedI;
    r[3] = diffEvenR - turnedR;
    i[3] = diffEvenI - turnedI;
  }
}

template <typename Real>
TARVEL_VECTOR_CLONES void LastRadix4Stage(Real* re, Real* im, uint64_t size, Real sineSign) {
  LastRadix4Groups(re, im, size, sineSign);
}

// Swaps the listed pairs of entries, multiplying every entry by `scale` when it is not 1.
template <typename Real>
TARVEL_VECTOR_CLONES void SwapPairs(Real* __restrict re,
                                    Real* __restrict im,
                                    const uint32_t* __restrict pairs,
                                    uint64_t pairCount,
                                    uint64_t size,
                                    Real scale) {
  for (uint64_t p = 0; p < pairCount; ++p) {
    const uint32_t a = pairs[2 * p];
    const uint32_t b = pairs[2 * p + 1];
    const Real ar = re[a];
    const Real ai = im[a];
    re[a] = re[b];
    im[a] = im[b];
    re[b] = ar;
    im[b] = ai;
  }
  if (scale != Real{1}) {
    for (uint64_t i = 0; i < size; ++i) {
      re[i] *= scale;
      im[i] *= scale;
    }
  }
}

// Points in the first (radix-2) stage's halves for an order: a radix-4 stage follows on each.
uint64_t FirstQuarter(uint32_t order) {
  return order < 2 ? 0 : uint64_t{1} << ((order & 1) ? order - 3 : order - 2);
}

}  // namespace

uint32_t FftOrderForSize(uint64_t m) {
  const uint64_t wanted = m - m / 4;
  uint32_t order = kFftMinOrder;
  while (order < 63 && (uint64_t{1} << order) < wanted)
    ++order;
  return order;
}

template <typename Real>
bool BasicFft<Real>::Create(uint32_t order) {
  order_ = 0;
  size_ = 0;
  pairCount_ = 0;
  if (order > kFftMaxOrder)
    return false;
  const uint64_t size = uint64_t{1} << order;
  uint64_t twiddleCount = 0;
  for (uint64_t q = FirstQuarter(order); q >= kSmallestTwiddledQuarter; q /= 4)
    twiddleCount += 6 * q;
  // Entries i and bitrev(i) trade places once, for i below bitrev(i): (N - 2^ceil(n/2)) / 2 pairs.
  const uint64_t pairCount = (size - (uint64_t{1} << ((order + 1) / 2))) / 2;
  if (!bitReverse_.Allocate(size) || !cosine_.Allocate(size) || !sine_.Allocate(size) ||
      !twiddles_.Allocate(twiddleCount) || !swapPairs_.Allocate(2 * pairCount)) {
    bitReverse_.Reset();
    cosine_.Reset();
    sine_.Reset();
    twiddles_.Reset();
    swapPairs_.Reset();
    return false;
  }
  uint64_t pairs = 0;
  for (uint64_t i = 0; i < size; ++i) {
    uint64_t reversed = 0;
    for (uint32_t bit = 0; bit < order; ++bit)
      reversed |= ((i >> bit) & 1) << (order - 1 - bit);
    bitReverse_[i] = reversed;
    if (reversed > i) {
      swapPairs_[2 * pairs] = static_cast<uint32_t>(i);
      swapPairs_[2 * pairs + 1] = static_cast<uint32_t>(reversed);
      ++pairs;
    }
    const double angle =
        2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
    cosine_[i] = static_cast<Real>(std::cos(angle));
    sine_[i] = static_cast<Real>(std::sin(angle));
  }
  // A stage of 4q points turns by w = e^(2 pi i / 4q), table index N / 4q per step.
  Real* twiddle = twiddles_.Data();
  for (uint64_t q = FirstQuarter(order); q >= kSmallestTwiddledQuarter; q /= 4) {
    const uint64_t step = size / (4 * q);
    for (uint64_t m = 1; m <= 3; ++m) {
      for (uint64_t j = 0; j < q; ++j) {
        twiddle[j] = cosine_[m * j * step];
        twiddle[q + j] = sine_[m * j * step];
      }
      twiddle += 2 * q;
    }
  }
  order_ = order;
  size_ = size;
  pairCount_ = pairCount;
  return true;
}

template <typename Real>
void BasicFft<Real>::Transform(Real* re, Real* im) const {
  if (!size_)
    return;
  Butterflies(re, im, Real{-1});
  Permute(re, im, static_cast<Real>(1.0 / static_cast<double>(size_)));
}

template <typename Real>
void BasicFft<Real>::TransformUnscaled(Real* re, Real* im) const {
  if (!size_)
    return;
  Butterflies(re, im, Real{-1});
  Permute(re, im, Real{1});
}

template <typename Real>
void BasicFft<Real>::Inverse(Real* re, Real* im) const {
  if (!size_)
    return;
  Butterflies(re, im, Real{1});
  Permute(re, im, Real{1});
}

template <typename Real>
void BasicFft<Real>::Butterflies(Real* re, Real* im, Real sineSign) const {
  if (order_ & 1) {
    // Each half then holds the transform (still to finish) of the even or odd frequencies.
    Radix2Stage(re, im, size_ / 2, cosine_.Data(), sine_.Data(), sineSign);
  }
  const Real* twiddles = twiddles_.Data();
  for (uint64_t q = FirstQuarter(order_); q >= kSmallestTwiddledQuarter; q /= 4) {
    Radix4Stage(re, im, size_, q, twiddles, sineSign);
    twiddles += 6 * q;
  }
  if (order_ >= 2)
    LastRadix4Stage(re, im, size_, sineSign);
}

template <typename Real>
void BasicFft<Real>::Permute(Real* re, Real* im, Real scale) const {
  SwapPairs(re, im, swapPairs_.Data(), pairCount_, size_, scale);
}

template class BasicFft<double>;
template class BasicFft<float>;
