// Converters from the planar 4:2:0 formats 9 (video range) and 10 (full range) into the packed RGB
// formats 0-4. Two luma rows share a chroma row and two pixels a chroma sample, whose products are
// computed once; a last odd row or column uses the last chroma row or column.

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_formulas.h"

namespace {

// One RGB row from a luma row and its chroma rows.
template <int32_t To, YuvRange Range>
void PlanarRowToRgb(uint8_t* to,
                    const uint8_t* luma,
                    const uint8_t* u,
                    const uint8_t* v,
                    int64_t width,
                    const uint8_t* clamp) {
  constexpr uint64_t kToBytes = kPackedPixelBytes<To>;
  for (int64_t x = 0; x < width; x += 2) {
    const ChromaTerms chroma = ChromaTermsFor(Range, u[x / 2], v[x / 2]);
    const RgbBytes left = RgbFromTerms(clamp, LumaTerm(Range, luma[x]), chroma);
    WritePackedPixel<To>(to + uint64_t(x) * kToBytes, {left.r, left.g, left.b, 255});
    if (x + 1 < width) {
      const RgbBytes right = RgbFromTerms(clamp, LumaTerm(Range, luma[x + 1]), chroma);
      WritePackedPixel<To>(to + uint64_t(x + 1) * kToBytes, {right.r, right.g, right.b, 255});
    }
  }
}

template <int32_t From, int32_t To>
bool ConvertPlanarToRgb(LImageBuffer& destination, const LImageBuffer& source) {
  constexpr YuvRange kRange = From == kImageFormatYuv420 ? YuvRange::kVideo : YuvRange::kFull;
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != From ||
      destination.GetFormat().formatId != To || in.width < 1 || in.height < 1)
    return false;
  const int64_t width = in.width;
  const int64_t height = in.height;
  ConstPlanarPlanes planes;
  ConvertPlane rgb;
  if (!GetReadPlanes(source, &planes) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(width) * kPackedPixelBytes<To>,
                     height, &rgb))
    return false;
  const uint8_t* clamp = YuvClampTable::Get();
  for (int64_t y = 0; y < height; ++y) {
    PlanarRowToRgb<To, kRange>(rgb.Row(y), planes.y.Row(y), planes.u.Row(y / 2),
                               planes.v.Row(y / 2), width, clamp);
  }
  return true;
}

}  // namespace

ImageConverter GetYuvToRgbConverter(int32_t from, int32_t to) {
  return SelectConverter<kImageFormatYuv420, kImageFormatYuvj420>(from, [to]<int32_t From>() {
    return SelectConverter<0, 4>(to, []<int32_t To>() { return &ConvertPlanarToRgb<From, To>; });
  });
}
