/*
 * Does the writers' time arithmetic with libavutil functions looked up at run time. Each function
 * checks that its pointer is there and reports failure if not, so callers need no check of their
 * own.
 */
#include "export/mp4/mp4_rescale.h"

#include <cmath>

#include "export/output/encoded_packet.h"
#include "platform/ffmpeg/ffmpeg_api.h"

int64_t Mp4Rescale(int64_t a, int64_t b, int64_t c, Mp4Rounding rounding) {
  const ffmpeg::Api& api = ffmpeg::SystemApi();
  if (!api.av_rescale_rnd || c <= 0 || b < 0)
    return kNoPacketTime;
  return api.av_rescale_rnd(a, b, c, AVRounding(rounding));
}

bool Mp4RationalFunctionsAvailable() {
  const ffmpeg::Api& api = ffmpeg::SystemApi();
  return api.av_rescale_rnd && api.av_d2q;
}

bool Mp4DoubleToRational(double value, int32_t limit, int32_t* num, int32_t* den) {
  const ffmpeg::Api& api = ffmpeg::SystemApi();
  if (!api.av_d2q)
    return false;
  const AVRational q = api.av_d2q(value, limit);
  *num = q.num;
  *den = q.den;
  return true;
}

bool VideoFrameTimeBase(double framesPerSecond, int32_t* num, int32_t* den) {
  constexpr int32_t kTermLimit = 1001000;
  constexpr int32_t kRefinedDenominator = 65536;
  if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond))
    return false;
  if (!Mp4DoubleToRational(1 / framesPerSecond, kTermLimit, num, den))
    return false;
  // A rate of 23.98765 gives 20000/479753; taken again as 23.99 it gives 100/2399, which keeps the
  // timescale small.
  if (*den >= kRefinedDenominator) {
    const double rounded = std::round(framesPerSecond * 100) / 100;
    if (!(rounded > 0) || !Mp4DoubleToRational(1 / rounded, kTermLimit, num, den))
      return false;
  }
  return *num > 0 && *den > 0;
}
