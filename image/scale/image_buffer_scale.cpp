// LImageBuffer's scaling members: nearest-neighbour for packed pictures, swscale for YUV ones.

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"
#include "image/scale/swscale_scaler.h"

namespace {

bool ScaleByFormat(LImageBuffer& destination,
                   const LImageBuffer& source,
                   bool bicubic,
                   SwscaleContextCache* cache) {
  const int32_t id = source.GetFormat().formatId;
  if (id >= kImageFormatBgra32 && id <= kImageFormatRgb24)
    return ScalePackedByFormat(destination, source, ScaleCrop::Whole(source.GetFormat()),
                               nullptr) == ImageResult::kDone;
  return bicubic ? ScaleBicubic(destination, source, cache)
                 : ScaleBilinear(destination, source, cache);
}

}  // namespace

void LImageBuffer::KeepYuvMatrixOf(const LImageBuffer& source) {
  // A YUV picture of another size keeps the matrix it was made with, not its new size's; a format
  // that reads with that matrix already stays as it is.
  if (!IsYuvImageFormat(source.format_.formatId))
    return;
  const YuvMatrix made = source.format_.ResolvedYuvMatrix();
  if (format_.ResolvedYuvMatrix() != made)
    format_.yuvMatrix = made;
}

bool LImageBuffer::ScaleFrom(const LImageBuffer& source, SwscaleContextCache* cache) {
  if (source.format_.formatId != format_.formatId || !source.GetStore() ||
      !source.format_.IsValid() || !format_.IsValid())
    return false;
  if (!store_) {
    const LImageFormat shape = format_;
    AllocateLike(shape, shape.rowStride, shape.uStride, shape.vStride);
  }
  KeepYuvMatrixOf(source);
  return ScaleByFormat(*this, source, false, cache);
}

bool LImageBuffer::ScaleFromBicubic(const LImageBuffer& source, SwscaleContextCache* cache) {
  if (source.format_.formatId != format_.formatId || !source.IsValid())
    return false;
  const LImageFormat shape = format_;
  AllocateLike(shape, shape.rowStride, shape.uStride, shape.vStride);
  KeepYuvMatrixOf(source);
  return IsValid() && ScaleByFormat(*this, source, true, cache);
}
