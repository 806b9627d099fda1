#pragma once

#include <cstdint>
#include <vector>

#include "image/image_result.h"

class LImageBuffer;
class LWaitInterface;
struct LImageFormat;

// The part of a source picture that a nearest-neighbour scale reads, in source pixels.
struct ScaleCrop {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // The whole picture of `format`.
  static ScaleCrop Whole(const LImageFormat& format);
};

// The source index that each of `count` destination positions samples along one axis:
// truncate((i + 0.5) * used / count + origin), where `used` is `extent` narrowed to the source's
// `limit`. False when an index falls outside [0, limit) or the origin is negative or not finite.
bool BuildNearestMap(double origin,
                     double extent,
                     int64_t limit,
                     int64_t count,
                     std::vector<int32_t>* map);

// Nearest-neighbour crop-and-scale between two buffers of one packed format (0-6): every
// destination pixel copies the source pixel nearest to its centre within `crop`. A crop wider or
// taller than what remains of the source right of x (below y) is narrowed to the source's edge.
// kFailed, with the destination untouched, for buffers without pixels, differing or unpacked
// formats, a crop with a negative or non-finite origin, or a column or row that falls outside the
// source.
[[nodiscard]] ImageResult ScaleImageNearest(LImageBuffer& destination,
                                            const LImageBuffer& source,
                                            const ScaleCrop& crop);

// The nearest-neighbour scale for a packed source (formats 0-6; kFailed for any other), asking
// `progress` (may be null) first whether to stop (kCancelled) and reporting 1.0 when done.
[[nodiscard]] ImageResult ScalePackedByFormat(LImageBuffer& destination,
                                              const LImageBuffer& source,
                                              const ScaleCrop& crop,
                                              LWaitInterface* progress);
