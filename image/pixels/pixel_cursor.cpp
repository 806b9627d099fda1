#include "image/pixels/pixel_cursor.h"

#include "image/buffer/image_buffer.h"

namespace {

// Buffers of this many bytes or more are not walked: offsets are kept in 31 bits where the codecs
// use them.
constexpr uint64_t kMaxWalkedBytes = 2147483647;

struct Walk {
  bool right;      // starts at the right edge
  bool bottom;     // starts at the bottom edge
  bool alongRows;  // a walk row runs along a pixel row (else down or up a column)
  int alongSign;   // +1 right or down, -1 left or up
  int acrossSign;  // direction to the next walk row
};

constexpr Walk kWalks[8] = {
    {false, false, true, +1, +1},   // 0: right, then down
    {true, false, false, +1, -1},   // 1: down, then left
    {true, true, true, -1, -1},     // 2: left, then up
    {false, true, false, -1, +1},   // 3: up, then right
    {false, false, false, +1, +1},  // 4: down, then right
    {false, true, true, +1, -1},    // 5: right, then up
    {true, true, false, -1, -1},    // 6: up, then left
    {true, false, true, -1, +1},    // 7: left, then down
};

}  // namespace

void PixelCursor::Start(uint8_t* plane,
                        const LImageBuffer& buffer,
                        int32_t x,
                        int32_t y,
                        int32_t width,
                        int32_t height,
                        uint32_t orientation) {
  const LImageFormat& format = buffer.GetFormat();
  if (!plane || !buffer.IsValid() || x < 0 || y < 0 || width < 1 || height < 1 ||
      int64_t(x) + width > format.width || int64_t(y) + height > format.height ||
      buffer.GetByteSize() >= kMaxWalkedBytes)
    return;
  const int64_t access = ImageFormatAccessBytes(format.formatId);
  const int64_t stride = int64_t(format.rowStride);
  plane_ = plane;
  count_ = int64_t(width) * height;
  offset_ = int64_t(y) * stride + int64_t(x) * access;
  if (orientation >= 8) {
    walkRowLength_ = width;  // no steps: every pixel is the first one
    return;
  }
  const Walk& walk = kWalks[orientation];
  if (walk.right)
    offset_ += (width - 1) * access;
  if (walk.bottom)
    offset_ += (height - 1) * stride;
  if (walk.alongRows) {
    walkRowLength_ = width;
    pixelStep_ = walk.alongSign * access;
    rowStep_ = walk.acrossSign * stride;
  } else {
    walkRowLength_ = height;
    pixelStep_ = walk.alongSign * stride;
    rowStep_ = walk.acrossSign * access;
  }
  adjustment_ = rowStep_ - pixelStep_ * walkRowLength_;
}

uint8_t* PixelCursor::Advance() {
  if (index_ >= count_)
    return nullptr;
  uint8_t* pixel = plane_ + offset_;
  ++index_;
  offset_ += pixelStep_;
  if (++positionInRow_ == walkRowLength_) {
    positionInRow_ = 0;
    offset_ += adjustment_;
  }
  return pixel;
}

PixelReader::PixelReader(const LImageBuffer& buffer, uint32_t orientation)
    : PixelReader(buffer, 0, 0, buffer.GetFormat().width, buffer.GetFormat().height, orientation) {}

PixelReader::PixelReader(const LImageBuffer& buffer,
                         int32_t x,
                         int32_t y,
                         int32_t width,
                         int32_t height,
                         uint32_t orientation)
    : read_(GetPixelReadFunction(buffer.GetFormat().formatId)) {
  Start(const_cast<uint8_t*>(buffer.GetPlane()), buffer, x, y, width, height, orientation);
}

uint32_t PixelReader::Read() {
  const uint8_t* pixel = Advance();
  return pixel ? read_(pixel) : kMissingPixelColour;
}

PixelWriter::PixelWriter(LImageBuffer& buffer, uint32_t orientation)
    : PixelWriter(buffer, 0, 0, buffer.GetFormat().width, buffer.GetFormat().height, orientation) {}

PixelWriter::PixelWriter(LImageBuffer& buffer,
                         int32_t x,
                         int32_t y,
                         int32_t width,
                         int32_t height,
                         uint32_t orientation)
    : write_(GetPixelWriteFunction(buffer.GetFormat().formatId)) {
  uint8_t* plane = buffer.GetWritablePlane();
  Start(plane, buffer, x, y, width, height, orientation);
}

bool PixelWriter::Write(uint32_t colour) {
  uint8_t* pixel = Advance();
  if (!pixel)
    return false;
  write_(pixel, colour);
  return true;
}

int ReadPixels(PixelReader& cursor, uint32_t* out, int n) {
  int done = 0;
  while (done < n && cursor.GetRemaining() > 0)
    out[done++] = cursor.Read();
  return done;
}
