/*
 * Checks that a plane of an image buffer has room for the rows a converter will touch and hands it
 * over as first byte, stride and row count. The read and write entry points differ in how they
 * obtain the rows, then share one check. The 4:2:0 versions apply it to the luma plane and both
 * chroma planes in turn.
 */
#include "image/convert/convert_planes.h"

namespace {

// Takes the walk of a plane when it covers `rows` rows of `rowBytes` bytes.
template <typename Byte>
bool TakePlane(const LRowIteratorOf<Byte>& walk,
               uint64_t rowBytes,
               int64_t rows,
               ConvertPlaneOf<Byte>* out) {
  // A zero stride must be refused here because the next step divides by it.
  if (!walk.HasRow() || walk.stride == 0 || rowBytes > walk.stride || rows < 1)
    return false;
  // The distance between the first and last row starts counts the steps between rows, hence the +
  // 1: 40 bytes at stride 10 make 5 rows.
  const int64_t available = int64_t(uint64_t(walk.last - walk.first) / walk.stride) + 1;
  if (available < rows)
    return false;
  *out = {walk.first, walk.stride, rows};
  return true;
}

}  // namespace

bool GetReadPlane(const LImageBuffer& buffer,
                  ImagePlane plane,
                  uint64_t rowBytes,
                  int64_t rows,
                  ConstConvertPlane* out) {
  return TakePlane(buffer.GetPlaneRows(plane, 0), rowBytes, rows, out);
}

bool GetWritePlane(LImageBuffer& buffer,
                   ImagePlane plane,
                   uint64_t rowBytes,
                   int64_t rows,
                   ConvertPlane* out) {
  // The store must exist before the row walk is taken, since the walk holds pointers to the
  // pixels.
  if (!buffer.EnsureStore())
    return false;
  switch (plane) {
    case ImagePlane::kMain:
      return TakePlane(buffer.GetMainPlaneRows(0), rowBytes, rows, out);
    case ImagePlane::kU:
      return TakePlane(buffer.GetUPlaneRows(0), rowBytes, rows, out);
    case ImagePlane::kV:
      return TakePlane(buffer.GetVPlaneRows(0), rowBytes, rows, out);
  }
  return false;
}

// A 5 x 3 picture needs 3 rows of 5 luma bytes and 2 rows of 3 bytes in each chroma plane. The
// first refusal ends the chain, so the output may be partly filled when this returns false.
bool GetReadPlanes(const LImageBuffer& buffer, ConstPlanarPlanes* out) {
  const LImageFormat& format = buffer.GetFormat();
  const uint64_t chromaBytes = uint64_t(HalfRoundedUp(format.width));
  const int64_t chromaRows = HalfRoundedUp(format.height);
  return GetReadPlane(buffer, ImagePlane::kMain, uint64_t(format.width), format.height, &out->y) &&
         GetReadPlane(buffer, ImagePlane::kU, chromaBytes, chromaRows, &out->u) &&
         GetReadPlane(buffer, ImagePlane::kV, chromaBytes, chromaRows, &out->v);
}

bool GetWritePlanes(LImageBuffer& buffer, PlanarPlanes* out) {
  const LImageFormat& format = buffer.GetFormat();
  const uint64_t chromaBytes = uint64_t(HalfRoundedUp(format.width));
  const int64_t chromaRows = HalfRoundedUp(format.height);
  return GetWritePlane(buffer, ImagePlane::kMain, uint64_t(format.width), format.height, &out->y) &&
         GetWritePlane(buffer, ImagePlane::kU, chromaBytes, chromaRows, &out->u) &&
         GetWritePlane(buffer, ImagePlane::kV, chromaBytes, chromaRows, &out->v);
}
