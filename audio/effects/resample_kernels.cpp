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

// Moves the cursor to the next output frame's phase and window; false (the cursor left ready for
// the same frame) when that window starts at or after `count`.
inline bool NextFrame(Cursor& cursor,
                      int64_t count,
                      int64_t phases,
                      int64_t wholeSteps,
                      int64_t* phase) {
  int64_t p = cursor.accumulator;
  if (p >= phases) {
    int64_t advance = wholeSteps;
    p -= wholeSteps * phases;
    if (p >= phases) {
      ++advance;
      p -= phases;
    }
    cursor.readIndex += advance;
  }
  cursor.accumulator = p;
  *phase = p;
  return cursor.readIndex < count;
}

}  // namespace

TARVEL_VECTOR_CLONES int64_t FilterMono(const float* taps,
                                        const float* buffer,
                                        int64_t count,
                                        int64_t phases,
                                        int64_t step,
                                        Cursor* cursor,
                                        float* out,
                                        int64_t frames) {
  Cursor c = *cursor;
  // The accumulator's whole phases are S / P, or one more, without a division per frame.
  const int64_t wholeSteps = step / phases;
  int64_t n = 0;
  int64_t phase = 0;
  for (; n < frames && NextFrame(c, count, phases, wholeSteps, &phase); ++n) {
    float pair[2];
    Products<8>(taps + phase * kPaddedTaps, buffer + c.readIndex, pair);
    out[n] = pair[0] + pair[1];
    c.accumulator += step;
  }
  *cursor = c;
  return n;
}

TARVEL_VECTOR_CLONES int64_t FilterStereo(const float* taps,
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
  int64_t phase = 0;
  for (; n < frames && NextFrame(c, count, phases, wholeSteps, &phase); ++n) {
    // Even lanes sum the left channel, odd lanes the right.
    Products<16>(taps + phase * 2 * kPaddedTaps, buffer + 2 * c.readIndex, out + 2 * n);
    c.accumulator += step;
  }
  *cursor = c;
  return n;
}

}  // namespace resample_kernels
