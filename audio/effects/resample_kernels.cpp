#include "audio/effects/resample_kernels.h"

#include <cstring>

#include "core/system/vector_clones.h"

namespace resample_kernels {
namespace {

// Eight floats: one AVX register in the AVX2 copy, two SSE registers in the plain one.
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));

// The sum of `vectors` x 8 products in `chains` independent chains, folded to two lane sums:
// lanes 0, 2, 4, 6 into pair[0] and 1, 3, 5, 7 into pair[1]. (Vectors stay inside the function:
// passing them would depend on the instruction set.)
template <int vectors, int chains>
inline void Products(const float* __restrict tap, const float* __restrict in, float* pair) {
  Float8 sum[chains] = {};
  for (int v = 0; v < vectors; ++v) {
    Float8 t, x;
    std::memcpy(&t, tap + 8 * v, sizeof t);
    std::memcpy(&x, in + 8 * v, sizeof x);
    sum[v % chains] += t * x;
  }
  Float8 total = sum[0];
  if constexpr (chains == 4)
    total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  Float4 low, high;
  std::memcpy(&low, &total, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char*>(&total) + sizeof low, sizeof high);
  const Float4 four = low + high;
  const Float4 two = four + __builtin_shufflevector(four, four, 2, 3, 0, 1);
  pair[0] = two[0];
  pair[1] = two[1];
}

// The lane sums of four frames' products to out[0..3]: lane i + lane i + 4, then + lane i + 2,
// then lanes 0 + 1, for the four frames at once (the order Products<n, 1> folds one frame in).
inline void FoldFour(const Float8* sum, float* out) {
  const Float8 halves01 = __builtin_shufflevector(sum[0], sum[1], 0, 1, 2, 3, 8, 9, 10, 11) +
                          __builtin_shufflevector(sum[0], sum[1], 4, 5, 6, 7, 12, 13, 14, 15);
  const Float8 halves23 = __builtin_shufflevector(sum[2], sum[3], 0, 1, 2, 3, 8, 9, 10, 11) +
                          __builtin_shufflevector(sum[2], sum[3], 4, 5, 6, 7, 12, 13, 14, 15);
  const Float8 pairs = __builtin_shufflevector(halves01, halves23, 0, 1, 4, 5, 8, 9, 12, 13) +
                       __builtin_shufflevector(halves01, halves23, 2, 3, 6, 7, 10, 11, 14, 15);
  const Float8 ones = pairs + __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2, 5, 4, 7, 6);
  for (int k = 0; k < 4; ++k)
    out[k] = ones[2 * k];
}

// Output frames one at a time from frame `n` on: each the dot product of `vectors` x 8 floats of
// its phase's taps (phases `stride` floats apart; for two channels each tap twice: even lanes sum
// the left channel, odd lanes the right), summed in `chains` chains; stops as Filter does. Returns
// the frames written in all. (Always inlined: the vector copy of its caller must hold it.)
struct FrameByFrame {
  const float* taps;
  int64_t stride;
  const float* buffer;
  int64_t count;
  int64_t phases;
  int64_t step;

  template <int vectors, int chains, uint32_t channels>
  __attribute__((always_inline)) int64_t Run(Cursor* cursor,
                                             float* out,
                                             int64_t n,
                                             int64_t frames) const {
    const int64_t wholeSteps = step / phases;
    for (; n < frames; ++n) {
      const int64_t phase = StepCursor(cursor, phases, wholeSteps);
      if (cursor->readIndex >= count)
        break;
      float pair[2];
      Products<vectors, chains>(taps + phase * stride, buffer + channels * cursor->readIndex, pair);
      if (channels == 2) {
        out[2 * n] = pair[0];
        out[2 * n + 1] = pair[1];
      } else {
        out[n] = pair[0] + pair[1];
      }
      cursor->accumulator += step;
    }
    return n;
  }
};

}  // namespace

// For one channel, frames go four at a time when up-sampling by 3 or more: each is summed in one
// chain (the four frames are the independent chains; more would not fit the registers) and folded
// as Products<8, 1> folds them, and a frame taken alone is then summed the same way, so it comes
// out the same either way (seeks and reads agree to the bit). Otherwise frames go alone in four
// chains; for two channels the taps are stored twice, even lanes summing the left channel and odd
// lanes the right.
TARVEL_VECTOR_CLONES int64_t Filter(uint32_t channels,
                                    const float* taps,
                                    const float* buffer,
                                    int64_t count,
                                    int64_t phases,
                                    int64_t step,
                                    Cursor* cursor,
                                    float* out,
                                    int64_t frames) {
  constexpr int64_t kStride = 2 * kPaddedTaps;
  Cursor c = *cursor;
  const int64_t wholeSteps = step / phases;
  int64_t n = 0;
  // Four frames whose windows start at most one frame apart (3 S <= P): one window's loads, each
  // frame's taps shifted by its window's distance from the first.
  const bool grouped = channels == 1 && 3 * step <= phases;
  while (grouped && n + 4 <= frames) {
    Cursor next = c;
    const float* tap[4];
    int64_t first = 0;
    for (int k = 0; k < 4; ++k) {
      const int64_t phase = StepCursor(&next, phases, wholeSteps);
      if (k == 0)
        first = next.readIndex;
      tap[k] = taps + phase * kStride + (next.readIndex - first) * kPaddedTaps;
      next.accumulator += step;
    }
    if (next.readIndex >= count)
      break;
    Float8 x[8];
#pragma GCC unroll 8
    for (int v = 0; v < 8; ++v)
      std::memcpy(&x[v], buffer + first + 8 * v, sizeof x[v]);
    Float8 sum[4];
    for (int k = 0; k < 4; ++k) {
      sum[k] = Float8{};
#pragma GCC unroll 8
      for (int v = 0; v < 8; ++v) {
        Float8 t;
        std::memcpy(&t, tap[k] + 8 * v, sizeof t);
        sum[k] += t * x[v];
      }
    }
    FoldFour(sum, out + n);
    n += 4;
    c = next;
  }
  const FrameByFrame frameByFrame{taps, kStride, buffer, count, phases, step};
  if (channels == 2)
    n = frameByFrame.Run<16, 4, 2>(&c, out, n, frames);
  else if (grouped)
    n = frameByFrame.Run<8, 1, 1>(&c, out, n, frames);
  else
    n = frameByFrame.Run<8, 4, 1>(&c, out, n, frames);
  *cursor = c;
  return n;
}

void LayOutTaps(uint32_t channels, int64_t phases, float* taps) {
  constexpr int64_t kTaps = 63;
  if (channels > 2)
    return;
  // Back to front: a phase's new place starts at or after its old one and after every earlier
  // phase's old place.
  for (int64_t r = phases - 1; r >= 0; --r) {
    float phase[kPaddedTaps + 1] = {};  // a zero before and after the 63 taps
    std::memcpy(phase + 1, taps + r * kTaps, kTaps * sizeof(float));
    float* laid = taps + r * 2 * kPaddedTaps;
    for (int64_t j = 0; j < kPaddedTaps; ++j) {
      if (channels == 2) {
        laid[2 * j] = phase[j + 1];
        laid[2 * j + 1] = phase[j + 1];
      } else {
        laid[j] = phase[j + 1];
        laid[kPaddedTaps + j] = phase[j];
      }
    }
  }
}

TARVEL_VECTOR_CLONES int64_t FilterShort(uint32_t channels,
                                         const float* taps,
                                         const float* buffer,
                                         int64_t count,
                                         int64_t phases,
                                         int64_t step,
                                         Cursor* cursor,
                                         float* out,
                                         int64_t frames) {
  constexpr int kShortVectors = kShortTaps / 8;
  Cursor c = *cursor;
  const int64_t wholeSteps = step / phases;
  int64_t n = 0;
  while (channels == 1 && n + 4 <= frames) {
    Cursor next = c;
    int64_t phase[4], index[4];
    for (int k = 0; k < 4; ++k) {
      phase[k] = StepCursor(&next, phases, wholeSteps);
      index[k] = next.readIndex;
      next.accumulator += step;
    }
    if (index[3] >= count)
      break;
    Float8 sum[4];
    for (int k = 0; k < 4; ++k) {
      sum[k] = Float8{};
#pragma GCC unroll 2
      for (int v = 0; v < kShortVectors; ++v) {
        Float8 t, x;
        std::memcpy(&t, taps + phase[k] * kShortTaps + 8 * v, sizeof t);
        std::memcpy(&x, buffer + index[k] + 8 * v, sizeof x);
        sum[k] += t * x;
      }
    }
    FoldFour(sum, out + n);
    n += 4;
    c = next;
  }
  const FrameByFrame frameByFrame{taps, channels * kShortTaps, buffer, count, phases, step};
  if (channels == 2)
    n = frameByFrame.Run<2 * kShortVectors, 1, 2>(&c, out, n, frames);
  else
    n = frameByFrame.Run<kShortVectors, 1, 1>(&c, out, n, frames);
  *cursor = c;
  return n;
}

void LayOutShortTaps(uint32_t channels, int64_t phases, float* taps) {
  if (channels != 2)
    return;
  for (int64_t r = phases - 1; r >= 0; --r) {
    float phase[kShortTaps];
    std::memcpy(phase, taps + r * kShortTaps, sizeof phase);
    float* laid = taps + r * 2 * kShortTaps;
    for (int64_t j = 0; j < kShortTaps; ++j) {
      for (uint32_t k = 0; k < channels; ++k)
        laid[j * channels + k] = phase[j];
    }
  }
}

// Four vectors of eight samples in flight, each its own chain of sums (named, not an array, so
// that they stay in registers).
TARVEL_VECTOR_CLONES void HalfBandOdd(const float* taps,
                                      const float* in,
                                      int64_t samples,
                                      uint32_t channels,
                                      float* odd) {
  static_assert(kHalfBandBlock == 32);
  const int64_t stride = channels;
  for (int64_t i = 0; i < samples; i += kHalfBandBlock) {
    Float8 s0 = {}, s1 = {}, s2 = {}, s3 = {};
    const float* before = in + i;
    const float* after = in + i + stride;
    for (int64_t k = 0; k < kHalfBandPairs; ++k) {
      const Float8 tap = Float8{} + taps[k];
      Float8 a0, a1, a2, a3, b0, b1, b2, b3;
      std::memcpy(&a0, before, sizeof a0);
      std::memcpy(&a1, before + 8, sizeof a1);
      std::memcpy(&a2, before + 16, sizeof a2);
      std::memcpy(&a3, before + 24, sizeof a3);
      std::memcpy(&b0, after, sizeof b0);
      std::memcpy(&b1, after + 8, sizeof b1);
      std::memcpy(&b2, after + 16, sizeof b2);
      std::memcpy(&b3, after + 24, sizeof b3);
      s0 += tap * (a0 + b0);
      s1 += tap * (a1 + b1);
      s2 += tap * (a2 + b2);
      s3 += tap * (a3 + b3);
      before -= stride;
      after += stride;
    }
    std::memcpy(odd + i, &s0, sizeof s0);
    std::memcpy(odd + i + 8, &s1, sizeof s1);
    std::memcpy(odd + i + 16, &s2, sizeof s2);
    std::memcpy(odd + i + 24, &s3, sizeof s3);
  }
}

}  // namespace resample_kernels
