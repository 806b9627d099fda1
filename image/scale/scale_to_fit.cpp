/*
 * Works out sizes that fit a box and scales pictures to them. FitSizeKeepAspect is plain
 * arithmetic; ScaleImageToFit computes its own size, gives the destination new memory in the
 * source's format, then runs the chosen method.
 */
#include "image/scale/scale_to_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"

FittedSize FitSizeKeepAspect(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight) {
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0)
    return {};
  const double ratio = double(width) / double(height);
  // The relatively wider shape is bound by the width: 400x100 in 200x200 has ratio 4 against 1 and
  // gives 200x50. A 1000x1 picture in 100x100 would round to height 0, which max raises to 1.
  if (ratio >= double(maxWidth) / double(maxHeight))
    return {maxWidth, std::max(1, int32_t(double(maxWidth) / ratio + 0.5))};
  return {std::max(1, int32_t(ratio * double(maxHeight) + 0.5)), maxHeight};
}

bool ScaleImageToFit(const LImageBuffer& source,
                     LImageBuffer& destination,
                     int32_t width,
                     int32_t height,
                     bool keepAspect,
                     int32_t method) {
  const LImageFormat& from = source.GetFormat();
  int64_t newWidth = width;
  int64_t newHeight = height;
  if (keepAspect && source.IsValid()) {
    // The smaller factor fits both sides: 300x200 into 100x100 takes 1/3 and gives 100x67. Factors
    // above 1 enlarge.
    const double s = std::min(double(width) / from.width, double(height) / from.height);
    newWidth = std::max<int64_t>(1, int64_t(std::floor(from.width * s + 0.5)));
    newHeight = std::max<int64_t>(1, int64_t(std::floor(from.height * s + 0.5)));
  }
  if (!source.IsValid() || newWidth < 1 || newHeight < 1) {
    // Emptying the destination keeps an earlier picture from passing for the result.
    destination.MakeEmpty();
    return false;
  }
  LImageFormat format = LImageFormat::Make(from.formatId, int32_t(newWidth), int32_t(newHeight));
  format.horizontalResolution = from.horizontalResolution;
  format.verticalResolution = from.verticalResolution;
  if (from.aspect.num > 0 && from.aspect.den > 0) {
    // Both terms are positive here, so the divisor is at least 1; 20:10 is stored as 2:1.
    const int32_t divisor = std::gcd(from.aspect.num, from.aspect.den);
    format.aspect = LRational{from.aspect.num / divisor, from.aspect.den / divisor};
  }
  destination.AllocateLikeDefault(format);
  if (!destination.IsValid())
    return false;
  switch (method) {
    case kScaleToFitNearest:
      // Formats that are not packed fail here, after the destination has been allocated.
      return ScaleImageNearest(destination, source, ScaleCrop::Whole(from)) == ImageResult::kDone;
    case kScaleToFitBicubic:
      return destination.ScaleFromBicubic(source, nullptr);
    default:
      return true;
  }
}
