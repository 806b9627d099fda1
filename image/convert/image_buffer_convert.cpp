// LImageBuffer::ConvertFrom: pixel-format conversion through the converter table.

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/format/pixel_formats.h"

bool LImageBuffer::ConvertFrom(const LImageBuffer& source) {
  if (!source.store_ || !source.format_.IsValid())
    return false;
  // A destination of another size is refused before anything of it changes.
  if (!SameImageSize(*this, source))
    return false;
  // Gives the current format memory, keeping the store (and its strides) where it can.
  const LImageFormat own = format_;
  AllocateLike(own, own.rowStride, own.uStride, own.vStride);
  if (!IsValid() || !SameImageSize(*this, source))
    return false;
  const int32_t from = source.format_.formatId;
  const int32_t to = format_.formatId;
  if (from < 0 || from >= kImageFormatCount || to < 0 || to >= kImageFormatCount)
    return false;
  // Among YUV formats the samples keep their meaning, and so their matrix.
  if (IsYuvImageFormat(to))
    KeepYuvMatrixOf(source);
  if (ImageConverter direct = GetImageConverter(from, to))
    return direct(*this, source);
  // No direct cell: through a temporary picture of format 0, when both halves exist.
  ImageConverter toBgra = GetImageConverter(from, kImageFormatBgra32);
  ImageConverter fromBgra = GetImageConverter(kImageFormatBgra32, to);
  if (!toBgra || !fromBgra)
    return false;
  LImageBuffer bgra;
  bgra.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, format_.width, format_.height));
  return bgra.IsValid() && toBgra(bgra, source) && fromBgra(*this, bgra);
}
