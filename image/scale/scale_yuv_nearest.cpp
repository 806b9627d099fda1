#include "image/scale/scale_yuv_nearest.h"

#include <cstdint>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/packed_pixel.h"
#include "image/convert/yuv_clamp_table.h"
#include "image/convert/yuv_formulas.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"

namespace {

template <const YuvCoefficients& K>
void SampleRows(const ConvertPlane& to,
                const ConstPlanarPlanes& from,
                const std::vector<int32_t>& columns,
                const std::vector<int32_t>& rows) {
  const uint8_t* clamp = YuvClampTable::Get();
  constexpr uint64_t kBytes = kPackedPixelBytes<kImageFormatBgra32>;
  for (size_t j = 0; j < rows.size(); ++j) {
    const int64_t sourceRow = rows[j];
    const uint8_t* luma = from.y.Row(sourceRow);
    const uint8_t* u = from.u.Row(sourceRow / 2);
    const uint8_t* v = from.v.Row(sourceRow / 2);
    uint8_t* out = to.Row(int64_t(j));
    for (size_t i = 0; i < columns.size(); ++i) {
      const int32_t x = columns[i];
      const RgbBytes rgb =
          RgbFromTerms(clamp, LumaTerm(K, luma[x]), ChromaTermsFor(K, u[x / 2], v[x / 2]));
      WritePackedPixel<kImageFormatBgra32>(out + i * kBytes, {rgb.r, rgb.g, rgb.b, 255});
    }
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
