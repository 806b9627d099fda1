#include "image/scale/scale_yuv_nearest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/system/vector_clones.h"
#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_formulas.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"

namespace {

constexpr bool FitsInt16(int32_t v) {
  return v >= INT16_MIN && v <= INT16_MAX;
}

// One output row from the luma, U and V samples it shows (gathered side by side): the arithmetic
// of the conversion's kernels (LumaTerm and ChromaTermsFor) to the bit, with the clamp as min/max
// so that the loop vectorises. Every product is of two 16-bit factors (a sample, or a sample less
// 128, and a coefficient), written so, so that the vectoriser multiplies 16-bit lanes into 32-bit
// results rather than building 32-bit multiplies from narrower ones; the processor's AVX2 copy
// takes twice as many pixels a step.
template <const YuvCoefficients& K>
TARVEL_EXACT_VECTOR_CLONES void ConvertGatheredRow(const uint8_t* y,
                                                   const uint8_t* u,
                                                   const uint8_t* v,
                                                   size_t n,
                                                   uint8_t* out) {
  static_assert(FitsInt16(K.lumaScale) && FitsInt16(K.rV) && FitsInt16(K.gU) && FitsInt16(K.gV) &&
                FitsInt16(K.bU));
  constexpr int32_t kLumaScale = int16_t(K.lumaScale);
  constexpr int32_t kRv = int16_t(K.rV), kGu = int16_t(K.gU), kGv = int16_t(K.gV);
  constexpr int32_t kBu = int16_t(K.bU);
  for (size_t i = 0; i < n; ++i) {
    const int16_t cu = int16_t(int16_t(u[i]) - 128);
    const int16_t cv = int16_t(int16_t(v[i]) - 128);
    const int32_t luma = kLumaScale * int16_t(y[i]) + K.lumaAdd;
    const uint32_t r = uint32_t(std::clamp((luma + kRv * cv) >> 10, 0, 255));
    const uint32_t g = uint32_t(std::clamp((luma + kGu * cu + kGv * cv) >> 10, 0, 255));
    const uint32_t b = uint32_t(std::clamp((luma + kBu * cu) >> 10, 0, 255));
    StoreWord32(out + i * 4, b | g << 8 | r << 16 | 0xffu << 24);
  }
}

template <const YuvCoefficients& K>
void SampleRows(const ConvertPlane& to,
                const ConstPlanarPlanes& from,
                const std::vector<int32_t>& columns,
                const std::vector<int32_t>& rows) {
  const size_t n = columns.size();
  std::vector<int32_t> chromaColumns(n);
  for (size_t i = 0; i < n; ++i)
    chromaColumns[i] = columns[i] / 2;
  std::vector<uint8_t> gathered(n * 3);
  uint8_t* const ys = gathered.data();
  uint8_t* const us = ys + n;
  uint8_t* const vs = us + n;
  for (size_t j = 0; j < rows.size(); ++j) {
    uint8_t* out = to.Row(int64_t(j));
    // A row that shows the same source row as the one above it is that row again.
    if (j > 0 && rows[j] == rows[j - 1]) {
      std::memcpy(out, to.Row(int64_t(j - 1)), n * 4);
      continue;
    }
    const int64_t sourceRow = rows[j];
    const uint8_t* luma = from.y.Row(sourceRow);
    const uint8_t* u = from.u.Row(sourceRow / 2);
    const uint8_t* v = from.v.Row(sourceRow / 2);
    for (size_t i = 0; i < n; ++i) {
      ys[i] = luma[columns[i]];
      us[i] = u[chromaColumns[i]];
      vs[i] = v[chromaColumns[i]];
    }
    ConvertGatheredRow<K>(ys, us, vs, n, out);
  }
}

}  // namespace

ImageResult ScalePlanarToBgraNearest(LImageBuffer& destination, const LImageBuffer& source) {
  const LImageFormat& from = source.GetFormat();
  const LImageFormat& to = destination.GetFormat();
  const bool video = from.formatId == kImageFormatYuv420;
  if ((!video && from.formatId != kImageFormatYuvj420) || to.formatId != kImageFormatBgra32 ||
      !source.IsValid() || !to.IsValid())
    return ImageResult::kFailed;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
  ConstPlanarPlanes planes;
  ConvertPlane out;
  if (!BuildNearestMap(0, from.width, from.width, to.width, &columns) ||
      !BuildNearestMap(0, from.height, from.height, to.height, &rows) ||
      !GetReadPlanes(source, &planes) ||
      !GetWritePlane(destination, ImagePlane::kMain,
                     uint64_t(to.width) * kPackedPixelBytes<kImageFormatBgra32>, to.height, &out))
    return ImageResult::kFailed;
  WithYuvMatrix(from.ResolvedYuvMatrix(), [&]<YuvMatrix Matrix>() {
    if (video)
      SampleRows<YuvCoefficientsOf<Matrix, YuvRange::kVideo>()>(out, planes, columns, rows);
    else
      SampleRows<YuvCoefficientsOf<Matrix, YuvRange::kFull>()>(out, planes, columns, rows);
  });
  return ImageResult::kDone;
}
