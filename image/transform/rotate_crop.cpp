#include "image/transform/rotate_crop.h"

#include <algorithm>
#include <cstring>

#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/format/pixel_formats.h"
#include "platform/check/check.h"

namespace {

// Side of the square tiles the turning copy moves at a time.
constexpr int64_t kTile = 6;

// One plane of a rotate-and-crop: the source picture's size in pixels, the destination's, the
// pixel width and the bytes of one fill pixel.
struct PlaneJob {
  ConstConvertPlane from;
  int64_t fromWidth;
  int64_t fromHeight;
  ConvertPlane to;
  int64_t toWidth;
  int64_t toHeight;
  int pixelBytes;
  uint8_t fill[4];
};

void FillPixels(uint8_t* at, int64_t count, const PlaneJob& job) {
  const int p = job.pixelBytes;
  bool uniform = true;
  for (int i = 1; i < p; ++i)
    uniform = uniform && job.fill[i] == job.fill[0];
  if (uniform) {
    memset(at, job.fill[0], uint64_t(count) * p);
    return;
  }
  for (int64_t i = 0; i < count; ++i)
    memcpy(at + i * p, job.fill, p);
}

// Copies a region of `columns` x `rows` destination pixels starting at `out`, whose pixel (dx, dy)
// is the source byte offset `start` + dx * stepX + dy * stepY, in 6 x 6 tiles; the last tiles of a
// row or column are cut to what is left.
template <int kBytes>
void CopyTiles(const uint8_t* start,
               int64_t stepX,
               int64_t stepY,
               const ConvertPlane& out,
               int64_t outX,
               int64_t outY,
               int64_t columns,
               int64_t rows) {
  for (int64_t ty = 0; ty < rows; ty += kTile) {
    const int64_t tileRows = std::min(kTile, rows - ty);
    for (int64_t tx = 0; tx < columns; tx += kTile) {
      const int64_t tileColumns = std::min(kTile, columns - tx);
      for (int64_t dy = ty; dy < ty + tileRows; ++dy) {
        uint8_t* row = out.Row(outY + dy) + (outX + tx) * kBytes;
        const uint8_t* in = start + dy * stepY + tx * stepX;
        for (int64_t dx = 0; dx < tileColumns; ++dx, in += stepX)
          memcpy(row + dx * kBytes, in, kBytes);
      }
    }
  }
}

// Rotate-and-crop of one plane whose rectangle starts at (left, top) of the turned picture.
void RotateCropPlane(const PlaneJob& job, int32_t angle, int64_t left, int64_t top) {
  const bool across = angle == 90 || angle == 270;
  const int64_t turnedWidth = across ? job.fromHeight : job.fromWidth;
  const int64_t turnedHeight = across ? job.fromWidth : job.fromHeight;
  // The destination region that shows the turned picture: [x0, x1) x [y0, y1).
  const int64_t x0 = std::clamp<int64_t>(-left, 0, job.toWidth);
  const int64_t x1 = std::clamp<int64_t>(turnedWidth - left, x0, job.toWidth);
  const int64_t y0 = std::clamp<int64_t>(-top, 0, job.toHeight);
  const int64_t y1 = std::clamp<int64_t>(turnedHeight - top, y0, job.toHeight);
  const int p = job.pixelBytes;
  for (int64_t y = 0; y < job.toHeight; ++y) {
    uint8_t* row = job.to.Row(y);
    if (y < y0 || y >= y1 || x0 == x1) {
      FillPixels(row, job.toWidth, job);
      continue;
    }
    FillPixels(row, x0, job);
    FillPixels(row + x1 * p, job.toWidth - x1, job);
  }
  if (x0 == x1 || y0 == y1)
    return;
  // Source pixel of the region's first pixel, and the byte steps along a destination row and
  // down a destination column.
  const int64_t x = left + x0;
  const int64_t y = top + y0;
  const int64_t stride = int64_t(job.from.stride);
  int64_t column = 0;
  int64_t sourceRow = 0;
  int64_t stepX = 0;
  int64_t stepY = 0;
  switch (angle) {
    case 0:
      column = x, sourceRow = y, stepX = p, stepY = stride;
      break;
    case 90:
      column = y, sourceRow = job.fromHeight - 1 - x, stepX = -stride, stepY = p;
      break;
    case 180:
      column = job.fromWidth - 1 - x, sourceRow = job.fromHeight - 1 - y, stepX = -p;
      stepY = -stride;
      break;
    default:  // 270
      column = job.fromWidth - 1 - y, sourceRow = x, stepX = stride, stepY = -p;
      break;
  }
  const int64_t columns = x1 - x0;
  const int64_t rows = y1 - y0;
  // Every pixel read lies between the region's corners, which must lie inside the source.
  for (int64_t cornerX : {int64_t(0), columns - 1}) {
    for (int64_t cornerY : {int64_t(0), rows - 1}) {
      const int64_t offset = sourceRow * stride + column * p + cornerX * stepX + cornerY * stepY;
      TARVEL_CHECK(offset >= 0 && offset % stride + p <= job.fromWidth * p &&
                   offset / stride < job.fromHeight);
    }
  }
  const uint8_t* start = job.from.Row(sourceRow) + column * p;
  if (angle == 0) {
    for (int64_t r = 0; r < rows; ++r)
      memcpy(job.to.Row(y0 + r) + x0 * p, start + r * stride, uint64_t(columns) * p);
    return;
  }
  switch (p) {
    case 4:
      CopyTiles<4>(start, stepX, stepY, job.to, x0, y0, columns, rows);
      break;
    case 3:
      CopyTiles<3>(start, stepX, stepY, job.to, x0, y0, columns, rows);
      break;
    case 2:
      CopyTiles<2>(start, stepX, stepY, job.to, x0, y0, columns, rows);
      break;
    default:
      CopyTiles<1>(start, stepX, stepY, job.to, x0, y0, columns, rows);
      break;
  }
}

bool IsQuarterTurn(int32_t angle) {
  return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

// The rows of one plane of both buffers, checked to hold their pictures.
bool PreparePlane(const LImageBuffer& source,
                  LImageBuffer& destination,
                  ImagePlane plane,
                  int64_t fromWidth,
                  int64_t fromHeight,
                  int64_t toWidth,
                  int64_t toHeight,
                  PlaneJob* job) {
  job->fromWidth = fromWidth;
  job->fromHeight = fromHeight;
  job->toWidth = toWidth;
  job->toHeight = toHeight;
  const int p = job->pixelBytes;
  return GetReadPlane(source, plane, uint64_t(fromWidth) * p, fromHeight, &job->from) &&
         GetWritePlane(destination, plane, uint64_t(toWidth) * p, toHeight, &job->to) &&
         job->from.stride > 0;
}

// Floor of half: -3 becomes -2, so that chroma rectangles keep their place left of the picture.
int64_t HalfDown(int64_t n) {
  return n >= 0 ? n / 2 : -((-n + 1) / 2);
}

}  // namespace

ImageResult RotateCropImage(const RotateCropParams& params,
                            LImageBuffer& destination,
                            const LImageBuffer& source) {
  const LImageFormat& from = source.GetFormat();
  const LImageFormat& to = destination.GetFormat();
  // The packed formats 0-5.
  if (from.formatId < kImageFormatBgra32 || from.formatId > kImageFormatRgba32)
    return ImageResult::kFailed;
  const int pixelBytes = int(ImageFormatAlignedBytesPerPixel(from.formatId));
  if (!source.IsValid() || to.formatId != from.formatId || !to.IsValid() ||
      !IsQuarterTurn(params.angle))
    return ImageResult::kFailed;
  PlaneJob job{};
  job.pixelBytes = pixelBytes;
  if (!PreparePlane(source, destination, ImagePlane::kMain, from.width, from.height, to.width,
                    to.height, &job))
    return ImageResult::kFailed;
  RotateCropPlane(job, params.angle, params.left, params.top);
  return ImageResult::kDone;
}

ImageResult RotateCropPlanar(const RotateCropParams& params,
                             LWaitInterface* progress,
                             LImageBuffer& destination,
                             const LImageBuffer& source) {
  const LImageFormat& from = source.GetFormat();
  const LImageFormat& to = destination.GetFormat();
  const int32_t id = from.formatId;
  if ((!IsPlanarImageFormat(id) && id != kImageFormatNv12) || to.formatId != id ||
      !source.IsValid() || !to.IsValid() || !IsQuarterTurn(params.angle))
    return ImageResult::kFailed;
  PlaneJob luma{};
  luma.pixelBytes = 1;
  luma.fill[0] = id == kImageFormatYuvj420 ? 0 : 16;
  if (!PreparePlane(source, destination, ImagePlane::kMain, from.width, from.height, to.width,
                    to.height, &luma))
    return ImageResult::kFailed;
  // Both chroma planes of formats 9 and 10, or the one interleaved plane of format 11.
  const bool interleaved = id == kImageFormatNv12;
  PlaneJob chroma[2]{};
  const int planes = interleaved ? 1 : 2;
  for (int i = 0; i < planes; ++i) {
    chroma[i].pixelBytes = interleaved ? 2 : 1;
    memset(chroma[i].fill, 128, sizeof chroma[i].fill);
    if (!PreparePlane(source, destination, i == 0 ? ImagePlane::kU : ImagePlane::kV,
                      HalfRoundedUp(from.width), HalfRoundedUp(from.height),
                      HalfRoundedUp(to.width), HalfRoundedUp(to.height), &chroma[i]))
      return ImageResult::kFailed;
  }
  destination.KeepYuvMatrixOf(source);
  RotateCropPlane(luma, params.angle, params.left, params.top);
  if (progress && progress->IsCancelled())
    return ImageResult::kCancelled;
  for (int i = 0; i < planes; ++i)
    RotateCropPlane(chroma[i], params.angle, HalfDown(params.left), HalfDown(params.top));
  return ImageResult::kDone;
}
