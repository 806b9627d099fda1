#include "audio/effects/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "audio/effects/vector_clones.h"

namespace {

// Stages smaller than this quarter are done without twiddles (all of them are 1).
constexpr uint64_t kSmallestTwiddledQuarter = 4;

// The first stage of an odd order: pairs half a transform apart, the difference turned by w^j.
TARVEL_VECTOR_CLONES void Radix2Stage(double* re,
                                      double* im,
                                      uint64_t half,
                                      const double* cosine,
                                      const double* sine,
                                      double sineSign) {
  double* br = re + half;
  double* bi = im + half;
  for (uint64_t j = 0; j < half; ++j) {
    const double wr = cosine[j];
    const double wi = sineSign * sine[j];
    const double dr = re[j] - br[j];
    const double di = im[j] - bi[j];
    re[j] += br[j];
    im[j] += bi[j];
    br[j] = dr * wr - di * wi;
    bi[j] = dr * wi + di * wr;
  }
}

// Two stages at once on every group of 4 x quarter points: the outputs go to the places two
// radix-2 stages would give them (residues 0, 2, 1, 3 of the frequency modulo 4), each turned by
// its twiddle.
TARVEL_VECTOR_CLONES void Radix4Stage(double* re,
                                      double* im,
                                      uint64_t size,
                                      uint64_t quarter,
                                      const double* twiddles,
                                      double sineSign) {
  const double* w1r = twiddles;
  const double* w1i = w1r + quarter;
  const double* w2r = w1i + quarter;
  const double* w2i = w2r + quarter;
  const double* w3r = w2i + quarter;
  const double* w3i = w3r + quarter;
  for (uint64_t base = 0; base < size; base += 4 * quarter) {
    double* r0 = re + base;
    double* i0 = im + base;
    double* r1 = r0 + quarter;
    double* i1 = i0 + quarter;
    double* r2 = r1 + quarter;
    double* i2 = i1 + quarter;
    double* r3 = r2 + quarter;
    double* i3 = i2 + quarter;
    for (uint64_t j = 0; j < quarter; ++j) {
      const double sumEvenR = r0[j] + r2[j];
      const double sumEvenI = i0[j] + i2[j];
      const double diffEvenR = r0[j] - r2[j];
      const double diffEvenI = i0[j] - i2[j];
      const double sumOddR = r1[j] + r3[j];
      const double sumOddI = i1[j] + i3[j];
      // (a1 - a3) times -i (forward) or i (inverse).
      const double turnedR = -sineSign * (i1[j] - i3[j]);
      const double turnedI = sineSign * (r1[j] - r3[j]);

      const double y2r = diffEvenR + turnedR;  // frequency residue 1
      const double y2i = diffEvenI + turnedI;
      const double y3r = diffEvenR - turnedR;  // residue 3
      const double y3i = diffEvenI - turnedI;
      const double y1r = sumEvenR - sumOddR;  // residue 2
      const double y1i = sumEvenI - sumOddI;
      r0[j] = sumEvenR + sumOddR;
      i0[j] = sumEvenI + sumOddI;
      const double c1 = w1r[j], s1 = sineSign * w1i[j];
      const double c2 = w2r[j], s2 = sineSign * w2i[j];
      const double c3 = w3r[j], s3 = sineSign * w3i[j];
      r1[j] = y1r * c2 - y1i * s2;
      i1[j] = y1r * s2 + y1i * c2;
      r2[j] = y2r * c1 - y2i * s1;
      i2[j] = y2r * s1 + y2i * c1;
      r3[j] = y3r * c3 - y3i * s3;
      i3[j] = y3r * s3 + y3i * c3;
    }
  }
}

// The last radix-4 stage: groups of four neighbouring points, no twiddles.
void LastRadix4Stage(double* re, double* im, uint64_t size, double sineSign) {
  for (uint64_t base = 0; base < size; base += 4) {
    double* r = re + base;
    double* i = im + base;
    const double sumEvenR = r[0] + r[2];
    const double sumEvenI = i[0] + i[2];
    const double diffEvenR = r[0] - r[2];
    const double diffEvenI = i[0] - i[2];
    const double sumOddR = r[1] + r[3];
    const double sumOddI = i[1] + i[3];
    const double turnedR = -sineSign * (i[1] - i[3]);
    const double turnedI = sineSign * (r[1] - r[3]);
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

bool Fft::Create(uint32_t order) {
  order_ = 0;
  size_ = 0;
  if (order > kFftMaxOrder)
    return false;
  const uint64_t size = uint64_t{1} << order;
  uint64_t twiddleCount = 0;
  for (uint64_t q = FirstQuarter(order); q >= kSmallestTwiddledQuarter; q /= 4)
    twiddleCount += 6 * q;
  if (!bitReverse_.Allocate(size) || !cosine_.Allocate(size) || !sine_.Allocate(size) ||
      !twiddles_.Allocate(twiddleCount)) {
    bitReverse_.Reset();
    cosine_.Reset();
    sine_.Reset();
    twiddles_.Reset();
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
  // A stage of 4q points turns by w = e^(2 pi i / 4q), table index N / 4q per step.
  double* twiddle = twiddles_.Data();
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
  return true;
}

void Fft::Transform(double* re, double* im) const {
  if (!size_)
    return;
  Butterflies(re, im, -1.0);
  Permute(re, im, 1.0 / static_cast<double>(size_));
}

void Fft::TransformUnscaled(double* re, double* im) const {
  if (!size_)
    return;
  Butterflies(re, im, -1.0);
  Permute(re, im, 1.0);
}

void Fft::Inverse(double* re, double* im) const {
  if (!size_)
    return;
  Butterflies(re, im, 1.0);
  Permute(re, im, 1.0);
}

void Fft::Butterflies(double* re, double* im, double sineSign) const {
  if (order_ & 1) {
    // Each half then holds the transform (still to finish) of the even or odd frequencies.
    Radix2Stage(re, im, size_ / 2, cosine_.Data(), sine_.Data(), sineSign);
  }
  const double* twiddles = twiddles_.Data();
  for (uint64_t q = FirstQuarter(order_); q >= kSmallestTwiddledQuarter; q /= 4) {
    Radix4Stage(re, im, size_, q, twiddles, sineSign);
    twiddles += 6 * q;
  }
  if (order_ >= 2)
    LastRadix4Stage(re, im, size_, sineSign);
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
