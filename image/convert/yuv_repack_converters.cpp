// Converters among the YUV formats: YUYV (8) to and from planar video range (9), the range changes
// between 9 and 10, and the two-plane NV12 (11) into 9. Repacking moves bytes without arithmetic;
// the range changes map each byte through fixed-point formulas.

#include <cstring>

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/convert/yuv_clamp_table.h"

namespace {

// Sizes equal, the source of `from` and the destination of `to` (either planar format when `to`
// is planar), at least one pixel.
bool AcceptsPair(const LImageBuffer& destination,
                 const LImageBuffer& source,
                 int32_t from,
                 int32_t to) {
  const int32_t destinationId = destination.GetFormat().formatId;
  const bool destinationFits =
      IsPlanarImageFormat(to) ? IsPlanarImageFormat(destinationId) : destinationId == to;
  return SameImageSize(destination, source) && source.GetFormat().formatId == from &&
         destinationFits && source.GetFormat().width >= 1 && source.GetFormat().height >= 1;
}

// Luma goes to the Y plane; each pair's U and V come from the upper row of each row pair only.
bool ConvertYuyvToPlanar(LImageBuffer& destination, const LImageBuffer& source) {
  if (!AcceptsPair(destination, source, kImageFormatYuyv422, kImageFormatYuv420))
    return false;
  const LImageFormat& in = source.GetFormat();
  const int64_t width = in.width;
  const int64_t pairs = HalfRoundedUp(width);
  ConstConvertPlane yuyv;
  PlanarPlanes out;
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(pairs) * 4, in.height, &yuyv) ||
      !GetWritePlanes(destination, &out))
    return false;
  for (int64_t y = 0; y < in.height; ++y) {
    const uint8_t* from = yuyv.Row(y);
    uint8_t* luma = out.y.Row(y);
    for (int64_t x = 0; x < width; ++x)
      luma[x] = from[uint64_t(x / 2) * 4 + uint64_t(x % 2) * 2];
    if (y % 2 != 0)
      continue;
    uint8_t* u = out.u.Row(y / 2);
    uint8_t* v = out.v.Row(y / 2);
    for (int64_t k = 0; k < pairs; ++k) {
      u[k] = from[uint64_t(k) * 4 + 1];
      v[k] = from[uint64_t(k) * 4 + 3];
    }
  }
  return true;
}

// Rows 2j and 2j+1 take chroma row j; group k is Y[2k], U[k], Y[2k+1], V[k]. At an odd width the
// last group's second luma byte repeats the first, as every YUYV writer here does.
bool ConvertPlanarToYuyv(LImageBuffer& destination, const LImageBuffer& source) {
  if (!AcceptsPair(destination, source, kImageFormatYuv420, kImageFormatYuyv422))
    return false;
  const LImageFormat& in = source.GetFormat();
  const int64_t width = in.width;
  const int64_t pairs = HalfRoundedUp(width);
  ConstPlanarPlanes planes;
  ConvertPlane yuyv;
  if (!GetReadPlanes(source, &planes) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(pairs) * 4, in.height, &yuyv))
    return false;
  for (int64_t y = 0; y < in.height; ++y) {
    const uint8_t* luma = planes.y.Row(y);
    const uint8_t* u = planes.u.Row(y / 2);
    const uint8_t* v = planes.v.Row(y / 2);
    uint8_t* to = yuyv.Row(y);
    for (int64_t k = 0; k < pairs; ++k) {
      const int64_t x = 2 * k;
      uint8_t* group = to + uint64_t(k) * 4;
      group[0] = luma[x];
      group[1] = u[k];
      group[2] = x + 1 < width ? luma[x + 1] : luma[x];
      group[3] = v[k];
    }
  }
  return true;
}

// A byte map for each plane kind, applied to every byte of a 4:2:0 picture.
struct RangeMaps {
  uint8_t luma[256];
  uint8_t chroma[256];
};

bool MapPlanar(LImageBuffer& destination,
               const LImageBuffer& source,
               int32_t from,
               int32_t to,
               const RangeMaps& maps) {
  if (!AcceptsPair(destination, source, from, to))
    return false;
  ConstPlanarPlanes in;
  PlanarPlanes out;
  if (!GetReadPlanes(source, &in) || !GetWritePlanes(destination, &out))
    return false;
  const int64_t width = source.GetFormat().width;
  const int64_t chromaWidth = HalfRoundedUp(width);
  for (int64_t y = 0; y < in.y.rows; ++y) {
    for (int64_t x = 0; x < width; ++x)
      out.y.Row(y)[x] = maps.luma[in.y.Row(y)[x]];
  }
  for (int64_t y = 0; y < in.u.rows; ++y) {
    for (int64_t x = 0; x < chromaWidth; ++x) {
      out.u.Row(y)[x] = maps.chroma[in.u.Row(y)[x]];
      out.v.Row(y)[x] = maps.chroma[in.v.Row(y)[x]];
    }
  }
  return true;
}

// Video range to full range: Y' = clamp((1192 Y - 18560) >> 10), U' = clamp((1161 U - 17024) >>
// 10), so luma below 16 becomes 0.
bool ExpandRange(LImageBuffer& destination, const LImageBuffer& source) {
  const uint8_t* clamp = YuvClampTable::Get();
  RangeMaps maps;
  for (int32_t i = 0; i < 256; ++i) {
    maps.luma[i] = ClampYuv(clamp, (1192 * i - 18560) >> 10);
    maps.chroma[i] = ClampYuv(clamp, (1161 * i - 17024) >> 10);
  }
  return MapPlanar(destination, source, kImageFormatYuv420, kImageFormatYuvj420, maps);
}

// Full range to video range: Y' = (879 Y + 16896) >> 10, U' = (903 U + 16000) >> 10 raised to
// 16 when it comes out at 16 or less.
bool CompressRange(LImageBuffer& destination, const LImageBuffer& source) {
  RangeMaps maps;
  for (int32_t i = 0; i < 256; ++i) {
    maps.luma[i] = uint8_t((879 * i + 16896) >> 10);
    const int32_t chroma = (903 * i + 16000) >> 10;
    maps.chroma[i] = uint8_t(chroma <= 16 ? 16 : chroma);
  }
  return MapPlanar(destination, source, kImageFormatYuvj420, kImageFormatYuv420, maps);
}

// The destination is given row strides rounded up to 16 bytes (its store kept when it can take
// them), then the luma rows are copied and the interleaved U, V rows split.
bool ConvertNv12ToPlanar(LImageBuffer& destination, const LImageBuffer& source) {
  if (!AcceptsPair(destination, source, kImageFormatNv12, kImageFormatYuv420) ||
      destination.GetFormat().formatId != kImageFormatYuv420)
    return false;
  const LImageFormat& in = source.GetFormat();
  const int64_t width = in.width;
  const int64_t chromaWidth = HalfRoundedUp(width);
  const int64_t chromaRows = HalfRoundedUp(in.height);
  ConstConvertPlane luma;
  ConstConvertPlane pairs;
  if (!GetReadPlane(source, ImagePlane::kMain, uint64_t(width), in.height, &luma) ||
      !GetReadPlane(source, ImagePlane::kU, uint64_t(chromaWidth) * 2, chromaRows, &pairs))
    return false;
  const LImageFormat wanted = destination.GetFormat();
  destination.AllocateLike(wanted, RoundUpToMultiple(uint64_t(width), 16),
                           RoundUpToMultiple(uint64_t(chromaWidth), 16),
                           RoundUpToMultiple(uint64_t(chromaWidth), 16));
  PlanarPlanes out;
  if (!GetWritePlanes(destination, &out))
    return false;
  for (int64_t y = 0; y < in.height; ++y)
    memcpy(out.y.Row(y), luma.Row(y), uint64_t(width));
  for (int64_t y = 0; y < chromaRows; ++y) {
    const uint8_t* from = pairs.Row(y);
    uint8_t* u = out.u.Row(y);
    uint8_t* v = out.v.Row(y);
    for (int64_t x = 0; x < chromaWidth; ++x) {
      u[x] = from[2 * x];
      v[x] = from[2 * x + 1];
    }
  }
  return true;
}

}  // namespace

ImageConverter GetYuvRepackConverter(int32_t from, int32_t to) {
  if (from == kImageFormatYuyv422 && to == kImageFormatYuv420)
    return &ConvertYuyvToPlanar;
  if (from == kImageFormatYuv420 && to == kImageFormatYuyv422)
    return &ConvertPlanarToYuyv;
  if (from == kImageFormatYuv420 && to == kImageFormatYuvj420)
    return &ExpandRange;
  if (from == kImageFormatYuvj420 && to == kImageFormatYuv420)
    return &CompressRange;
  if (from == kImageFormatNv12 && to == kImageFormatYuv420)
    return &ConvertNv12ToPlanar;
  return nullptr;
}
