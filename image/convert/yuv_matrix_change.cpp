#include "image/convert/yuv_matrix_change.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"

namespace {

// Luma weights of red and blue.
struct LumaWeights {
  double kr;
  double kb;
};
LumaWeights WeightsOf(YuvMatrix matrix) {
  return matrix == YuvMatrix::kBt709 ? LumaWeights{0.2126, 0.0722} : LumaWeights{0.299, 0.114};
}

// The change in 16.16 fixed point on sample offsets (luma from 0, chroma from 128 of its range):
// Y' = Y + yCb Cb + yCr Cr, Cb' = bCb Cb + bCr Cr, Cr' = rCb Cb + rCr Cr.
struct MatrixChange {
  int64_t yCb, yCr, bCb, bCr, rCb, rCr;
};

// Normalised (y, cb, cr) of one matrix to RGB and on to the other's; luma and chroma offsets
// scale by the range's steps (219 and 224 in video range, 255 in full).
MatrixChange ChangeBetween(YuvMatrix from, YuvMatrix to, bool fullRange) {
  const LumaWeights f = WeightsOf(from), t = WeightsOf(to);
  // RGB of (y, cb, cr) = (0, 1, 0) and (0, 0, 1) under `from`: chroma's colour difference alone.
  auto rgbOf = [&](double cb, double cr, double rgb[3]) {
    rgb[0] = 2 * (1 - f.kr) * cr;
    rgb[2] = 2 * (1 - f.kb) * cb;
    rgb[1] = -(f.kr * rgb[0] + f.kb * rgb[2]) / (1 - f.kr - f.kb);
  };
  auto yccOf = [&](const double rgb[3], double ycc[3]) {
    ycc[0] = t.kr * rgb[0] + (1 - t.kr - t.kb) * rgb[1] + t.kb * rgb[2];
    ycc[1] = (rgb[2] - ycc[0]) / (2 * (1 - t.kb));
    ycc[2] = (rgb[0] - ycc[0]) / (2 * (1 - t.kr));
  };
  double rgb[3], fromCb[3], fromCr[3];
  rgbOf(1, 0, rgb);
  yccOf(rgb, fromCb);
  rgbOf(0, 1, rgb);
  yccOf(rgb, fromCr);
  const double lumaPerChroma = fullRange ? 1.0 : 219.0 / 224.0;
  auto fixed = [](double v) { return int64_t(std::lround(v * 65536.0)); };
  return {fixed(fromCb[0] * lumaPerChroma),
          fixed(fromCr[0] * lumaPerChroma),
          fixed(fromCb[1]),
          fixed(fromCr[1]),
          fixed(fromCb[2]),
          fixed(fromCr[2])};
}

uint8_t ClampToByte(int64_t v) {
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

bool ChangeYuvMatrix(LImageBuffer& image, YuvMatrix to) {
  const LImageFormat format = image.GetFormat();
  if (!IsPlanarImageFormat(format.formatId) || !image.IsValid())
    return false;
  const YuvMatrix from = format.ResolvedYuvMatrix();
  to = ResolveYuvMatrix(to, format.width, format.height);
  if (from == to) {
    image.SetYuvMatrix(to);
    return true;
  }
  const MatrixChange m = ChangeBetween(from, to, format.formatId == kImageFormatYuvj420);
  constexpr int64_t kHalf = 1 << 15;
  const int32_t chromaWidth = (format.width + 1) / 2;
  LRowIterator luma = image.GetMainPlaneRows(0);
  LRowIterator u = image.GetUPlaneRows(0);
  LRowIterator v = image.GetVPlaneRows(0);
  if (!luma.HasRow() || !u.HasRow() || !v.HasRow())
    return false;
  // Luma first, from the chroma as it was; then chroma, which takes only chroma.
  for (int32_t y = 0; y < format.height && luma.HasRow(); ++y, luma.Next()) {
    const uint8_t* cbRow = u.first + uint64_t(y / 2) * u.stride;
    const uint8_t* crRow = v.first + uint64_t(y / 2) * v.stride;
    for (int32_t x = 0; x < format.width; ++x) {
      const int64_t cb = cbRow[x / 2] - 128, cr = crRow[x / 2] - 128;
      luma.current[x] = ClampToByte(luma.current[x] + ((m.yCb * cb + m.yCr * cr + kHalf) >> 16));
    }
  }
  for (; u.HasRow() && v.HasRow(); u.Next(), v.Next()) {
    for (int32_t x = 0; x < chromaWidth; ++x) {
      const int64_t cb = u.current[x] - 128, cr = v.current[x] - 128;
      u.current[x] = ClampToByte(128 + ((m.bCb * cb + m.bCr * cr + kHalf) >> 16));
      v.current[x] = ClampToByte(128 + ((m.rCb * cb + m.rCr * cr + kHalf) >> 16));
    }
  }
  image.SetYuvMatrix(to);
  return true;
}

const LImageBuffer* InYuvMatrix(const LImageBuffer& image,
                                YuvMatrix matrix,
                                LImageBuffer* scratch) {
  const LImageFormat& format = image.GetFormat();
  if (!IsPlanarImageFormat(format.formatId) ||
      format.ResolvedYuvMatrix() == ResolveYuvMatrix(matrix, format.width, format.height))
    return &image;
  // A copy into a buffer of the same shape keeps that buffer's tag: the source's is taken over.
  if (!scratch->CopyFrom(image))
    return nullptr;
  scratch->SetYuvMatrix(format.yuvMatrix);
  return ChangeYuvMatrix(*scratch, matrix) ? scratch : nullptr;
}
