#include "image/buffer/plane_layout.h"

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

uint64_t SaturatingMultiply(uint64_t a, int64_t b) {
  if (b <= 0 || a == 0)
    return 0;
  if (a > UINT64_MAX / uint64_t(b))
    return UINT64_MAX;
  return a * uint64_t(b);
}

PlaneGeometry GetPlaneGeometry(const LImageFormat& format, ImagePlane plane) {
  if (plane == ImagePlane::kMain)
    return {format.height > 0 ? format.height : 0, format.rowStride};
  if (IsPlanarImageFormat(format.formatId)) {
    const uint64_t stride = plane == ImagePlane::kU ? format.uStride : format.vStride;
    return {format.ChromaRows(), stride};
  }
  if (format.formatId == kImageFormatNv12 && plane == ImagePlane::kU) {
    const uint64_t stride = format.uStride != 0 ? format.uStride : format.rowStride;
    return {format.EvenHeight() / 2, stride};
  }
  return {};
}

uint64_t MainPlaneBytes(const LImageFormat& format) {
  const int64_t rows = format.formatId == kImageFormatNv12 ? format.EvenHeight() : format.height;
  return SaturatingMultiply(format.rowStride, rows);
}

uint64_t ChromaPlaneBytes(const LImageFormat& format) {
  const PlaneGeometry u = GetPlaneGeometry(format, ImagePlane::kU);
  const PlaneGeometry v = GetPlaneGeometry(format, ImagePlane::kV);
  return SaturatingAdd(SaturatingMultiply(u.stride, u.rows), SaturatingMultiply(v.stride, v.rows));
}

uint64_t ImageByteSize(const LImageFormat& format) {
  return SaturatingAdd(MainPlaneBytes(format), ChromaPlaneBytes(format));
}

uint64_t PlaneOffset(const LImageFormat& format, ImagePlane plane) {
  switch (plane) {
    case ImagePlane::kMain:
      return 0;
    case ImagePlane::kU:
      return MainPlaneBytes(format);
    case ImagePlane::kV: {
      const PlaneGeometry u = GetPlaneGeometry(format, ImagePlane::kU);
      return SaturatingAdd(MainPlaneBytes(format), SaturatingMultiply(u.stride, u.rows));
    }
  }
  return 0;
}
