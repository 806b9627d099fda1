/*
 * Scales packed pictures by copying whole pixels, without mixing colours. BuildNearestMap makes
 * one table of source indexes for the columns and one for the rows, so the floating-point work is
 * done once per axis and CopyRows just looks indexes up. The checks all come before the first
 * copy, which is why a failure leaves the destination's pixels alone. ScalePackedByFormat adds
 * cancelling and progress around the same work.
 */
#include "image/scale/scale_nearest.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/format/pixel_formats.h"

namespace {

// Bytes of one pixel of the packed formats this scaler copies (0-6); 0 for the others.
int PackedPixelBytes(int32_t formatId) {
  return formatId >= kImageFormatBgra32 && formatId <= kImageFormatRgb24
             ? int(ImageFormatAlignedBytesPerPixel(formatId))
             : 0;
}

// The indexes are not checked here: BuildNearestMap has already kept them inside the source. A
// constant kBytes gives memcpy a fixed length for each pixel size.
template <int kBytes>
void CopyRows(const ConvertPlane& to,
              int64_t width,
              int64_t height,
              const ConstConvertPlane& from,
              const std::vector<int32_t>& columns,
              const std::vector<int32_t>& rows) {
  for (int64_t j = 0; j < height; ++j) {
    uint8_t* out = to.Row(j);
    const uint8_t* in = from.Row(rows[size_t(j)]);
    for (int64_t i = 0; i < width; ++i)
      memcpy(out + i * kBytes, in + int64_t(columns[size_t(i)]) * kBytes, kBytes);
  }
}

}  // namespace

bool BuildNearestMap(double origin,
                     double extent,
                     int64_t limit,
                     int64_t count,
                     std::vector<int32_t>* map) {
  // A negative extent gets past this test and is caught in the loop; an extent of 0 is accepted
  // and repeats the pixel at the origin.
  if (!std::isfinite(origin) || !std::isfinite(extent) || origin < 0)
    return false;
  // With limit 8, origin 6, extent 10 and count 4, `used` becomes 2 and the positions 6.25, 6.75,
  // 7.25 and 7.75 give the indexes 6, 6, 7, 7.
  const double used = limit < origin + extent ? double(limit) - origin : extent;
  map->resize(size_t(count));
  for (int64_t i = 0; i < count; ++i) {
    const double at = (double(i) + 0.5) * used / double(count) + origin;
    // Testing before the cast keeps the index in range. The map may be partly filled when this
    // returns false.
    if (!(at >= 0) || at >= double(limit))
      return false;
    (*map)[size_t(i)] = int32_t(at);
  }
  return true;
}

ScaleCrop ScaleCrop::Whole(const LImageFormat& format) {
  return {0, 0, double(format.width), double(format.height)};
}

ImageResult ScaleImageNearest(LImageBuffer& destination,
                              const LImageBuffer& source,
                              const ScaleCrop& crop) {
  const LImageFormat& to = destination.GetFormat();
  const LImageFormat& from = source.GetFormat();
  const int bytes = PackedPixelBytes(to.formatId);
  // Equal format ids mean one pixel size serves both sides and the bytes can be copied as they
  // are.
  if (bytes == 0 || from.formatId != to.formatId || !source.IsValid() || !to.IsValid())
    return ImageResult::kFailed;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
  if (!BuildNearestMap(crop.x, crop.width, from.width, to.width, &columns) ||
      !BuildNearestMap(crop.y, crop.height, from.height, to.height, &rows))
    return ImageResult::kFailed;
  ConstConvertPlane in;
  ConvertPlane out;
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(from.width) * bytes, from.height, &in) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(to.width) * bytes, to.height, &out))
    return ImageResult::kFailed;
  // A size of 0 was refused above, so the default case is left for the 16-bit formats.
  switch (bytes) {
    case 4:
      CopyRows<4>(out, to.width, to.height, in, columns, rows);
      break;
    case 3:
      CopyRows<3>(out, to.width, to.height, in, columns, rows);
      break;
    default:
      CopyRows<2>(out, to.width, to.height, in, columns, rows);
      break;
  }
  return ImageResult::kDone;
}

ImageResult ScalePackedByFormat(LImageBuffer& destination,
                                const LImageBuffer& source,
                                const ScaleCrop& crop,
                                LWaitInterface* progress) {
  // The unsigned comparison refuses negative ids too, since they turn into very large values.
  if (uint32_t(source.GetFormat().formatId) > uint32_t(kImageFormatRgb24))
    return ImageResult::kFailed;
  // Cancelling is asked about just once; after this the copy runs to its end.
  if (progress && progress->IsCancelled())
    return ImageResult::kCancelled;
  const ImageResult result = ScaleImageNearest(destination, source, crop);
  // This is reported for a failed scale as well, so 1.0 means finished and the result tells
  // whether it worked.
  if (progress)
    progress->SetProgress(1.0);
  return result;
}
