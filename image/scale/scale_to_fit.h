#pragma once

#include <cstdint>

class LImageBuffer;

// A size that a picture is fitted to.
struct FittedSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const FittedSize&) const = default;
};

// The largest size of `width` x `height`'s shape within `maxWidth` x `maxHeight`, each side
// rounded to the nearest pixel and at least 1; 0 x 0 when any of the four is not positive.
FittedSize FitSizeKeepAspect(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight);

// How ScaleImageToFit fills its destination; any other value leaves the pixels as allocated.
inline constexpr int32_t kScaleToFitNearest = 0;
inline constexpr int32_t kScaleToFitBicubic = 1;

// Makes `destination` `source`'s picture at `width` x `height` or, with `keepAspect`, at the
// largest size of the source's shape within that box (a side that rounds to 0 becomes 1). The
// destination takes the source's pixel format, resolutions and reduced aspect. Nearest scaling
// takes packed sources (0-6) only; bicubic takes packed and YUV sources. False, with the
// destination emptied, for a source without pixels or a size below 1; false also when the
// destination could not be allocated or the scale failed.
[[nodiscard]] bool ScaleImageToFit(const LImageBuffer& source,
                                   LImageBuffer& destination,
                                   int32_t width,
                                   int32_t height,
                                   bool keepAspect,
                                   int32_t method);
