#include "audio/effects/resample_kernels.h"

#include <cstring>

#include "audio/effects/vector_clones.h"

namespace resample_kernels {
namespace {

// Eight floats: one AVX register in the AVX2 copy, two SSE registers in the plain one.
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The sum of `vectors` x 8 products in four independent chains, folded to two lane sums: lanes
// 0, 2, 4, 6 into pair[0] and 1, 3, 5, 7 into pair[1]. (Vectors stay inside the function: passing
// them would depend on the instruction set.)
template <int vectors>
inline void Products(const float* __restrict tap, const float* __restrict in, float* pair) {
  Float8 sum[4] = {};
  for (int v = 0; v < vectors; ++v) {
    Float8 t, x;
    std::memcpy(&t, tap + 8 * v, sizeof t);
    std::memcpy(&x, in + 8 * v, sizeof x);
    sum[v % 4] += t * x;
  }
  const Float8 total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  Float4 low, high;
  std::memcpy(&low, &total, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char*>(&total) + sizeof low, sizeof high);
  const Float4 four = low + high;
  const Float4 two = four + __builtin_shuffle(four, Int4{2, 3, 0, 1});
  pair[0] = two[0];
  pair[1] = two[1];
}

// The filter loop for one or two channels (the taps of two stored twice each: even lanes sum the
// left channel, odd lanes the right).
template <uint32_t channels>
inline int64_t FilterLoop(const float* taps,
                          const float* buffer,
                          int64_t count,
                          int64_t phases,
                          int64_t step,
                          Cursor* cursor,
                          float* out,
                          int64_t frames) {
  Cursor c = *cursor;
  const int64_t wholeSteps = step / phases;
  int64_t n = 0;
  for (; n < frames; ++n) {
    const int64_t phase = StepCursor(&c, phases, wholeSteps);
    if (c.readIndex >= count)
      break;
    float pair[2];
    Products<8 * channels>(taps + phase * channels * kPaddedTaps, buffer + channels * c.readIndex,
                           pair);
    if (channels == 1) {
      out[n] = pair[0] + pair[1];
    } else {
      out[2 * n] = pair[0];
      out[2 * n + 1] = pair[1];
    }
    c.accumulator += step;
  }
  *cursor = c;
  return n;
}

}  // namespace

TARVEL_VECTOR_CLONES int64_t Filter(uint32_t channels,
                                    const float* taps,
                                    const float* buffer,
                                    int64_t count,
                                    int64_t phases,
                                    int64_t step,
                                    Cursor* cursor,
                                    float* out,
                                    int64_t frames) {
  return channels == 1 ? FilterLoop<1>(taps, buffer, count, phases, step, cursor, out, frames)
                       : FilterLoop<2>(taps, buffer, count, phases, step, cursor, out, frames);
}

}  // namespace resample_kernels
