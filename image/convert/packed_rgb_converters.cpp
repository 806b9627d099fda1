// Converters among the packed RGB formats 0-6, and from packed YUYV (format 8) into formats 0-4.
// Each walks both buffers row by row and runs a row kernel (destination row, source row, pixel
// count) over every row.

#include <cstring>

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_formulas.h"

namespace {

using PackedRowKernel = void (*)(uint8_t* to, const uint8_t* from, int64_t count);

// Formats 3 and 4 share their word layout: the word is copied, bit 15 included.
template <int32_t From, int32_t To>
void PackedRowKernelOf(uint8_t* to, const uint8_t* from, int64_t count) {
  if constexpr ((From == kImageFormatArgb1555 && To == kImageFormatRgb555) ||
                (From == kImageFormatRgb555 && To == kImageFormatArgb1555)) {
    memcpy(to, from, uint64_t(count) * 2);
  } else {
    constexpr uint64_t kFromBytes = kPackedPixelBytes<From>;
    constexpr uint64_t kToBytes = kPackedPixelBytes<To>;
    for (int64_t i = 0; i < count; ++i)
      WritePackedPixel<To>(to + uint64_t(i) * kToBytes,
                           ReadPackedPixel<From>(from + uint64_t(i) * kFromBytes));
  }
}

// Walks the rows of both main planes after checking sizes, ids and row lengths.
bool ConvertPackedRows(LImageBuffer& destination,
                       const LImageBuffer& source,
                       int32_t from,
                       int32_t to,
                       PackedRowKernel kernel) {
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != from ||
      destination.GetFormat().formatId != to || in.width < 1 || in.height < 1)
    return false;
  const uint64_t width = uint64_t(in.width);
  ConstConvertPlane sourceRows;
  ConvertPlane destinationRows;
  if (!GetReadPlane(source, ImagePlane::kMain, width * ImageFormatAlignedBytesPerPixel(from),
                    in.height, &sourceRows) ||
      !GetWritePlane(destination, ImagePlane::kMain, width * ImageFormatAlignedBytesPerPixel(to),
                     in.height, &destinationRows))
    return false;
  for (int64_t y = 0; y < in.height; ++y)
    kernel(destinationRows.Row(y), sourceRows.Row(y), in.width);
  return true;
}

template <int32_t From, int32_t To>
bool ConvertPacked(LImageBuffer& destination, const LImageBuffer& source) {
  return ConvertPackedRows(destination, source, From, To, &PackedRowKernelOf<From, To>);
}

// YUYV rows: each pair Y0, U, Y1, V gives two pixels with the pair's chroma. At an odd width the
// last pixel is the first half of an incomplete pair; its luma is read at byte 2 of that pair,
// where every writer of this library puts the same luma as at byte 0.
template <int32_t To, const YuvCoefficients& K>
void YuyvRowKernel(uint8_t* to, const uint8_t* from, int64_t count) {
  const uint8_t* clamp = YuvClampTable::Get();
  constexpr uint64_t kToBytes = kPackedPixelBytes<To>;
  for (int64_t x = 0; x < count; x += 2) {
    const uint8_t* pair = from + uint64_t(x) * 2;
    const ChromaTerms chroma = ChromaTermsFor(K, pair[1], pair[3]);
    const RgbBytes left = RgbFromTerms(clamp, LumaTerm(K, pair[0]), chroma);
    const RgbBytes right = RgbFromTerms(clamp, LumaTerm(K, pair[2]), chroma);
    if (x + 1 < count) {
      WritePackedPixel<To>(to + uint64_t(x) * kToBytes, {left.r, left.g, left.b, 255});
      WritePackedPixel<To>(to + uint64_t(x + 1) * kToBytes, {right.r, right.g, right.b, 255});
    } else {
      WritePackedPixel<To>(to + uint64_t(x) * kToBytes, {right.r, right.g, right.b, 255});
    }
  }
}

template <int32_t To>
bool ConvertYuyv(LImageBuffer& destination, const LImageBuffer& source) {
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != kImageFormatYuyv422 ||
      destination.GetFormat().formatId != To || in.width < 1 || in.height < 1)
    return false;
  ConstConvertPlane sourceRows;
  ConvertPlane destinationRows;
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(HalfRoundedUp(in.width)) * 4, in.height,
                    &sourceRows) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(in.width) * kPackedPixelBytes<To>,
                     in.height, &destinationRows))
    return false;
  WithYuvMatrix(in.ResolvedYuvMatrix(), [&]<YuvMatrix Matrix>() {
    for (int64_t y = 0; y < in.height; ++y) {
      YuyvRowKernel<To, YuvCoefficientsOf<Matrix, YuvRange::kVideo>()>(destinationRows.Row(y),
                                                                       sourceRows.Row(y), in.width);
    }
  });
  return true;
}

}  // namespace

ImageConverter GetPackedRgbConverter(int32_t from, int32_t to) {
  if (from == to)
    return nullptr;
  if (from == kImageFormatYuyv422)
    return SelectConverter<0, 4>(to, []<int32_t To>() { return &ConvertYuyv<To>; });
  return SelectConverter<0, 6>(from, [to]<int32_t From>() {
    return SelectConverter<0, 6>(to, []<int32_t To>() { return &ConvertPacked<From, To>; });
  });
}
