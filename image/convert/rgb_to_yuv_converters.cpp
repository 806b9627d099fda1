// Converters from the packed RGB formats 0-6 into YUYV (format 8, video range) and the planar
// 4:2:0 formats 9 (video range) and 10 (full range), with the destination's matrix (BT.601 or
// BT.709). Luma is per pixel; chroma is computed once per
// block from the sums of its pixels: 2 x 2 blocks for 4:2:0 (2 x 1, 1 x 2 or 1 x 1 at an odd right
// or bottom edge), pixel pairs for YUYV (one pixel at an odd width, whose luma is then written
// twice).

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_formulas.h"

namespace {

// Channel sums of a block, with its pixel count.
struct RgbSums {
  // A block has at most four pixels, so a sum never exceeds 4 * 255 = 1020. The count travels with
  // the sums because edge blocks hold fewer pixels.
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  int32_t pixels = 0;

  // Alpha is left out: a transparent pixel weighs as much in the chroma as an opaque one.
  void Add(const PackedColour& c) {
    r += int32_t(c.r);
    g += int32_t(c.g);
    b += int32_t(c.b);
    ++pixels;
  }
};

// Writes one 4-byte group per pixel pair. Sizes, format ids and both planes are checked before the
// first store, so a refused call writes no pixels.
template <int32_t From>
bool ConvertRgbToYuyv(LImageBuffer& destination, const LImageBuffer& source) {
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != From ||
      destination.GetFormat().formatId != kImageFormatYuyv422 || in.width < 1 || in.height < 1)
    return false;
  constexpr uint64_t kFromBytes = kPackedPixelBytes<From>;
  const int64_t width = in.width;
  ConstConvertPlane rgb;
  ConvertPlane yuyv;
  // The destination row is rounded up to whole groups: a width of 3 needs 2 * 4 = 8 bytes, not 6.
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(width) * kFromBytes, in.height, &rgb) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(HalfRoundedUp(width)) * 4, in.height,
                     &yuyv))
    return false;
  const YuvCoefficients& k =
      YuvCoefficientsFor({destination.GetFormat().ResolvedYuvMatrix(), YuvRange::kVideo});
  for (int64_t y = 0; y < in.height; ++y) {
    const uint8_t* from = rgb.Row(y);
    uint8_t* to = yuyv.Row(y);
    for (int64_t x = 0; x < width; x += 2) {
      const PackedColour left = ReadPackedPixel<From>(from + uint64_t(x) * kFromBytes);
      // At an odd width the last pair has no right pixel; reusing the left one avoids reading past
      // the row and gives both luma bytes the same value.
      const PackedColour right =
          x + 1 < width ? ReadPackedPixel<From>(from + uint64_t(x + 1) * kFromBytes) : left;
      RgbSums sums;
      sums.Add(left);
      if (x + 1 < width)
        sums.Add(right);
      const ChromaPair chroma = ChromaFromSums(k, sums.pixels, sums.r, sums.g, sums.b);
      // x is even and a pixel averages two bytes, so x = 6 starts the group at byte 12.
      uint8_t* group = to + uint64_t(x) * 2;
      group[0] = LumaFromRgb(k, int32_t(left.r), int32_t(left.g), int32_t(left.b));
      group[1] = chroma.u;
      // Must be filled even for an incomplete pair, because YuyvRowKernel takes the last pixel's
      // luma from this byte.
      group[2] = LumaFromRgb(k, int32_t(right.r), int32_t(right.g), int32_t(right.b));
      group[3] = chroma.v;
    }
  }
  return true;
}

// Does no checking of its own: the caller must have obtained planes that cover width by height,
// with chroma planes of half that size rounded up.
template <int32_t From, const YuvCoefficients& K>
void RgbToPlanarRows(const ConstConvertPlane& rgb,
                     const PlanarPlanes& out,
                     int64_t width,
                     int64_t height) {
  constexpr uint64_t kFromBytes = kPackedPixelBytes<From>;
  for (int64_t y = 0; y < height; y += 2) {
    // A height of 5 gives blocks starting at rows 0, 2 and 4, the last with a single row; columns
    // work the same way.
    const int64_t rows = y + 1 < height ? 2 : 1;
    for (int64_t x = 0; x < width; x += 2) {
      const int64_t columns = x + 1 < width ? 2 : 1;
      RgbSums sums;
      for (int64_t dy = 0; dy < rows; ++dy) {
        for (int64_t dx = 0; dx < columns; ++dx) {
          const PackedColour c =
              ReadPackedPixel<From>(rgb.Row(y + dy) + uint64_t(x + dx) * kFromBytes);
          // Luma is stored in the same pass that gathers the sums, so each source pixel is read
          // once.
          out.y.Row(y + dy)[x + dx] = LumaFromRgb(K, int32_t(c.r), int32_t(c.g), int32_t(c.b));
          sums.Add(c);
        }
      }
      const ChromaPair chroma = ChromaFromSums(K, sums.pixels, sums.r, sums.g, sums.b);
      // Each block yields one sample per chroma plane. At width 5 the blocks at x = 0, 2 and 4
      // fill columns 0, 1 and 2.
      out.u.Row(y / 2)[x / 2] = chroma.u;
      out.v.Row(y / 2)[x / 2] = chroma.v;
    }
  }
}

// The range is a template argument that GetRgbToYuvConverter pairs with the format: video for 9,
// full for 10. The matrix is known only at run time and comes from the destination.
template <int32_t From, YuvRange Range>
bool ConvertRgbToPlanar(LImageBuffer& destination, const LImageBuffer& source) {
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != From ||
      !IsPlanarImageFormat(destination.GetFormat().formatId) || in.width < 1 || in.height < 1)
    return false;
  constexpr uint64_t kFromBytes = kPackedPixelBytes<From>;
  const int64_t width = in.width;
  const int64_t height = in.height;
  ConstConvertPlane rgb;
  PlanarPlanes out;
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(width) * kFromBytes, height, &rgb) ||
      !GetWritePlanes(destination, &out))
    return false;
  // The matrix is resolved once per picture, which lets the row loops be compiled with constant
  // coefficients.
  WithYuvMatrix(destination.GetFormat().ResolvedYuvMatrix(), [&]<YuvMatrix Matrix>() {
    RgbToPlanarRows<From, YuvCoefficientsOf<Matrix, Range>()>(rgb, out, width, height);
  });
  return true;
}

}  // namespace

// A null answer is an ordinary result for an unsupported pair, whether from lies outside 0-6 or to
// is not 8, 9 or 10.
ImageConverter GetRgbToYuvConverter(int32_t from, int32_t to) {
  // The return type is spelled out because the function pointers and nullptr would otherwise
  // deduce to different types.
  return SelectConverter<0, 6>(from, [to]<int32_t From>() -> ImageConverter {
    switch (to) {
      case kImageFormatYuyv422:
        return &ConvertRgbToYuyv<From>;
      case kImageFormatYuv420:
        return &ConvertRgbToPlanar<From, YuvRange::kVideo>;
      case kImageFormatYuvj420:
        return &ConvertRgbToPlanar<From, YuvRange::kFull>;
    }
    return nullptr;
  });
}
