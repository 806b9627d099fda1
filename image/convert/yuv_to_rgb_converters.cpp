// Converters from the planar 4:2:0 formats 9 (video range) and 10 (full range) into the packed RGB
// formats 0-4, with the source's matrix (BT.601 or BT.709). Two luma rows share a chroma row and
// two pixels a chroma sample, whose products are computed once; a last odd row or column uses the
// last chroma row or column.

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_formulas.h"

namespace {

// One output pixel of a chroma sample's block.
template <int32_t To, const YuvCoefficients& K>
inline void WriteYuvPixel(uint8_t* to, uint8_t luma, ChromaTerms chroma, const uint8_t* clamp) {
  const RgbBytes rgb = RgbFromTerms(clamp, LumaTerm(K, luma), chroma);
  WritePackedPixel<To>(to, {rgb.r, rgb.g, rgb.b, 255});
}

// Up to two RGB rows (`lower` null for a last odd row) from their luma rows and the chroma rows
// they share, each chroma sample's products computed once for its up to four pixels.
template <int32_t To, const YuvCoefficients& K>
void PlanarRowPairToRgb(uint8_t* upper,
                        uint8_t* lower,
                        const uint8_t* upperLuma,
                        const uint8_t* lowerLuma,
                        const uint8_t* u,
                        const uint8_t* v,
                        int64_t width,
                        const uint8_t* clamp) {
  constexpr uint64_t kToBytes = kPackedPixelBytes<To>;
  for (int64_t x = 0; x < width; x += 2) {
    const ChromaTerms chroma = ChromaTermsFor(K, u[x / 2], v[x / 2]);
    const bool pair = x + 1 < width;
    const uint64_t at = uint64_t(x) * kToBytes;
    WriteYuvPixel<To, K>(upper + at, upperLuma[x], chroma, clamp);
    if (pair)
      WriteYuvPixel<To, K>(upper + at + kToBytes, upperLuma[x + 1], chroma, clamp);
    if (lower) {
      WriteYuvPixel<To, K>(lower + at, lowerLuma[x], chroma, clamp);
      if (pair)
        WriteYuvPixel<To, K>(lower + at + kToBytes, lowerLuma[x + 1], chroma, clamp);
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
  WithYuvMatrix(in.ResolvedYuvMatrix(), [&]<YuvMatrix Matrix>() {
    constexpr const YuvCoefficients& kCoefficients = YuvCoefficientsOf<Matrix, kRange>();
    for (int64_t y = 0; y < height; y += 2) {
      const bool lower = y + 1 < height;
      PlanarRowPairToRgb<To, kCoefficients>(rgb.Row(y), lower ? rgb.Row(y + 1) : nullptr,
                                            planes.y.Row(y), lower ? planes.y.Row(y + 1) : nullptr,
                                            planes.u.Row(y / 2), planes.v.Row(y / 2), width, clamp);
    }
  });
  return true;
}

}  // namespace

ImageConverter GetYuvToRgbConverter(int32_t from, int32_t to) {
  return SelectConverter<kImageFormatYuv420, kImageFormatYuvj420>(from, [to]<int32_t From>() {
    return SelectConverter<0, 4>(to, []<int32_t To>() { return &ConvertPlanarToRgb<From, To>; });
  });
}
