#include "image/format/rational.h"

#include <cstdint>
#include <numeric>

#include "image/format/image_format.h"

extern "C" {
#include <libavutil/rational.h>
}

LRational LRational::FromImageFormat(const LImageFormat& format) {
  if (format.width == 0 || format.height == 0)
    return {0, 0};
  if (format.aspect.num == 0 || format.aspect.den == 0) {
    const int32_t divisor = std::gcd(format.width, format.height);
    return {format.width / divisor, format.height / divisor};
  }
  int num = 0;
  int den = 0;
  av_reduce(&num, &den, int64_t(format.aspect.num) * format.width,
            int64_t(format.aspect.den) * format.height, INT32_MAX);
  return {num, den};
}
