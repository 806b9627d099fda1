#include "audio/stream/sound_time.h"

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kMsPerSecond = 1000;

// whole x factor + part, saturated at the int64 limits. `part` has the sign of `whole` (or is 0)
// and is smaller than `factor` in magnitude, so it can only push a product further out of range.
int64_t MultiplyAdd(int64_t whole, int64_t factor, int64_t part) {
  int64_t product = 0;
  int64_t sum = 0;
  if (__builtin_mul_overflow(whole, factor, &product) ||
      __builtin_add_overflow(product, part, &sum)) {
    return (whole < 0 || part < 0) ? std::numeric_limits<int64_t>::min()
                                   : std::numeric_limits<int64_t>::max();
  }
  return sum;
}

}  // namespace

LSoundTime FramesToMs(int64_t frames, int32_t rateHz) {
  if (rateHz < 1)
    return 0;
  // (frames mod rate) x 1000 stays below 2^31 x 1000, well within 64 bits.
  return MultiplyAdd(frames / rateHz, kMsPerSecond, (frames % rateHz) * kMsPerSecond / rateHz);
}

int64_t MsToFrames(LSoundTime ms, int32_t rateHz) {
  if (rateHz < 1)
    return 0;
  return MultiplyAdd(ms / kMsPerSecond, rateHz, (ms % kMsPerSecond) * rateHz / kMsPerSecond);
}
