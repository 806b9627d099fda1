/*
 * Derives a display aspect from picture size and pixel aspect, by plain integer reduction for
 * square pixels and through libavutil otherwise.
 */
#include "image/format/rational.h"

#include <cstdint>
#include <numeric>

#include "image/format/image_format.h"
#include "platform/ffmpeg/ffmpeg_api.h"

LRational LRational::FromImageFormat(const LImageFormat& format) {
  if (format.width == 0 || format.height == 0)
    return {0, 0};
  if (format.aspect.num == 0 || format.aspect.den == 0) {
    // Both sizes are non-zero here, so the divisor is too.
    const int32_t divisor = std::gcd(format.width, format.height);
    return {format.width / divisor, format.height / divisor};
  }
  // libavutil is reached through the lazily opened FFmpeg table; without it the aspect is unknown.
  const ffmpeg::Api& ff = ffmpeg::SystemApi();
  if (!ff.av_reduce)
    return {0, 0};
  int num = 0;
  int den = 0;
  // Widening before multiplying keeps the products from overflowing 32 bits.
  ff.av_reduce(&num, &den, int64_t(format.aspect.num) * format.width,
               int64_t(format.aspect.den) * format.height, INT32_MAX);
  return {num, den};
}
