#pragma once

#include <cstdint>

struct LImageFormat;

// A fraction of two 32-bit integers: a pixel aspect ratio, a display aspect, a frame rate.
struct LRational {
  int32_t num = 1;
  int32_t den = 1;

  // The display aspect of a picture as a reduced fraction: width/height scaled by the pixel aspect.
  // With either aspect term 0 the pixel aspect is ignored (square pixels); otherwise
  // (num x width)/(den x height) becomes the nearest fraction whose terms fit in 2,147,483,647, as
  // libavutil's av_reduce gives it. A zero width or height gives 0/0.
  static LRational FromImageFormat(const LImageFormat& format);

  bool operator==(const LRational&) const = default;
};
