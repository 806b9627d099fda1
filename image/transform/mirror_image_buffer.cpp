/*
 * Mirrors a picture in its own memory, left to right, top to bottom or both. MirrorImageBuffer
 * checks the request, then passes each plane to MirrorPlane with a unit size and a function that
 * reverses one row. Packed pixels move as whole units, YUYV moves in pairs with a luma exchange,
 * and planar pictures have their three planes mirrored one by one.
 */
#include "image/transform/mirror_image_buffer.h"

#include <algorithm>
#include <cstring>

#include "image/buffer/image_buffer.h"

namespace {

struct PlaneView {
  uint8_t* first;
  int64_t width;  // in units of `unitBytes`
  int64_t rows;
  uint64_t stride;
};

// Reverses the order of `count` units of `unitBytes` in a row.
void ReverseUnits(uint8_t* row, int64_t count, int unitBytes) {
  // Holds one unit during an exchange, so `unitBytes` must not exceed 4.
  uint8_t temp[4];
  // Stops at the middle: with 5 units it exchanges 0 with 4 and 1 with 3, and unit 2 stays. A
  // count of 0 or 1 changes nothing.
  for (int64_t k = 0; k < count / 2; ++k) {
    uint8_t* left = row + k * unitBytes;
    uint8_t* right = row + (count - 1 - k) * unitBytes;
    memcpy(temp, left, unitBytes);
    memcpy(left, right, unitBytes);
    memcpy(right, temp, unitBytes);
  }
}

// Packed 4:2:2 (Y0, U, Y1, V): the pairs change places and each pair's luma bytes are exchanged.
void ReverseYuyvPairs(uint8_t* row, int64_t pairs, int) {
  // Y0 U Y1 V, Y2 u Y3 v first becomes Y2 u Y3 v, Y0 U Y1 V; the luma exchange then gives Y3 u Y2
  // v, Y1 U Y0 V. The unnamed parameter is there to match the signature MirrorPlane calls.
  ReverseUnits(row, pairs, 4);
  for (int64_t k = 0; k < pairs; ++k)
    std::swap(row[4 * k], row[4 * k + 2]);
}

void MirrorPlane(const PlaneView& plane,
                 uint32_t orientation,
                 int unitBytes,
                 void (*reverseRow)(uint8_t*, int64_t, int)) {
  if (orientation & kMirrorLeftRight) {
    for (int64_t r = 0; r < plane.rows; ++r)
      reverseRow(plane.first + r * plane.stride, plane.width, unitBytes);
  }
  if (orientation & kMirrorTopBottom) {
    // Capped at the stride so that the two ranges cannot overlap, as swap_ranges requires, when
    // neighbouring rows are exchanged.
    const uint64_t rowBytes = std::min<uint64_t>(uint64_t(plane.width) * unitBytes, plane.stride);
    for (int64_t r = 0; r < plane.rows / 2; ++r) {
      uint8_t* top = plane.first + r * plane.stride;
      uint8_t* bottom = plane.first + (plane.rows - 1 - r) * plane.stride;
      std::swap_ranges(top, top + rowBytes, bottom);
    }
  }
}

PlaneView ViewOf(LRowIterator rows, int64_t width, int64_t count) {
  return {rows.first, width, count, rows.stride};
}

}  // namespace

ImageResult MirrorImageBuffer(uint32_t orientation, LImageBuffer& buffer) {
  if (!buffer.IsValid() || orientation > kMirrorBoth)
    return ImageResult::kFailed;
  const LImageFormat& format = buffer.GetFormat();
  const int64_t width = format.width;
  const int64_t height = format.height;
  // Stays 0 for the YUV formats, which is how the branches below tell them from packed pixels.
  int unitBytes = 0;
  switch (format.formatId) {
    case kImageFormatBgra32:
    case kImageFormatRgba32:
      unitBytes = 4;
      break;
    case kImageFormatBgr24:
      unitBytes = 3;
      break;
    case kImageFormatRgb565:
    case kImageFormatArgb1555:
      unitBytes = 2;
      break;
    case kImageFormatYuyv422:
    case kImageFormatYuv420:
    case kImageFormatYuvj420:
      break;
    default:
      return ImageResult::kFailed;
  }
  LRowIterator main = buffer.GetMainPlaneRows(0);
  if (!main.HasRow())
    return ImageResult::kFailed;
  // Comes after the checks, so an unsupported format fails even when there is nothing to mirror.
  if (orientation == kMirrorNone)
    return ImageResult::kDone;

  if (unitBytes != 0) {
    MirrorPlane(ViewOf(main, width, height), orientation, unitBytes, ReverseUnits);
  } else if (format.formatId == kImageFormatYuyv422) {
    MirrorPlane(ViewOf(main, (width + 1) / 2, height), orientation, 4, ReverseYuyvPairs);
  } else {
    LRowIterator u = buffer.GetUPlaneRows(0);
    LRowIterator v = buffer.GetVPlaneRows(0);
    // Both chroma planes are checked before the luma is touched, so a failure here leaves the
    // picture as it was.
    if (!u.HasRow() || !v.HasRow())
      return ImageResult::kFailed;
    MirrorPlane(ViewOf(main, width, height), orientation, 1, ReverseUnits);
    MirrorPlane(ViewOf(u, format.uWidth, format.ChromaRows()), orientation, 1, ReverseUnits);
    MirrorPlane(ViewOf(v, format.vWidth, format.ChromaRows()), orientation, 1, ReverseUnits);
  }
  return ImageResult::kDone;
}
