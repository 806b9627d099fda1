// The formats that no other converter reads into BGRA (format 0): 32-bit words that carry no
// meaning of their own (7), taken as B, G, R bytes of an opaque pixel, and 4-bit (12) and 8-bit
// (13) pixels, taken as grey levels. They let frames of those formats reach anything that takes
// BGRA, such as the video encoders.

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/convert/image_converter.h"
#include "image/format/pixel_formats.h"

namespace {

constexpr uint8_t kOpaqueAlpha = 0xFF;
constexpr uint8_t kNibbleToByte = 17;  // 0-15 onto 0-255

using ToBgraRowKernel = void (*)(uint8_t* to, const uint8_t* from, int64_t count);

void OpaqueWordsToBgra(uint8_t* to, const uint8_t* from, int64_t count) {
  for (int64_t i = 0; i < count; ++i, to += 4, from += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = kOpaqueAlpha;
  }
}

void GreyToBgra(uint8_t* to, uint8_t level) {
  to[0] = to[1] = to[2] = level;
  to[3] = kOpaqueAlpha;
}

// Two pixels a byte, the first in the high nibble.
void Grey4ToBgra(uint8_t* to, const uint8_t* from, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t pair = from[i / 2];
    const uint8_t nibble = i % 2 == 0 ? pair >> 4 : pair & 0x0F;
    GreyToBgra(to + 4 * i, uint8_t(nibble * kNibbleToByte));
  }
}

void Grey8ToBgra(uint8_t* to, const uint8_t* from, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    GreyToBgra(to + 4 * i, from[i]);
}

bool ConvertRowsToBgra(LImageBuffer& destination,
                       const LImageBuffer& source,
                       int32_t from,
                       uint64_t sourceRowBytes,
                       ToBgraRowKernel kernel) {
  const LImageFormat& in = source.GetFormat();
  if (!SameImageSize(destination, source) || in.formatId != from ||
      destination.GetFormat().formatId != kImageFormatBgra32 || in.width < 1 || in.height < 1)
    return false;
  ConstConvertPlane sourceRows;
  ConvertPlane destinationRows;
  if (!GetReadPlane(source, ImagePlane::kMain, sourceRowBytes, in.height, &sourceRows) ||
      !GetWritePlane(destination, ImagePlane::kMain, uint64_t(in.width) * 4, in.height,
                     &destinationRows))
    return false;
  for (int64_t y = 0; y < in.height; ++y)
    kernel(destinationRows.Row(y), sourceRows.Row(y), in.width);
  return true;
}

bool ConvertOpaque32ToBgra(LImageBuffer& destination, const LImageBuffer& source) {
  const uint64_t width = uint64_t(source.GetFormat().width);
  return ConvertRowsToBgra(destination, source, kImageFormatOpaque32, width * 4,
                           &OpaqueWordsToBgra);
}

bool Convert4BitToBgra(LImageBuffer& destination, const LImageBuffer& source) {
  const uint64_t width = uint64_t(source.GetFormat().width);
  return ConvertRowsToBgra(destination, source, kImageFormat4Bit, (width + 1) / 2, &Grey4ToBgra);
}

bool Convert8BitToBgra(LImageBuffer& destination, const LImageBuffer& source) {
  const uint64_t width = uint64_t(source.GetFormat().width);
  return ConvertRowsToBgra(destination, source, kImageFormat8Bit, width, &Grey8ToBgra);
}

}  // namespace

ImageConverter GetUninterpretedToBgraConverter(int32_t from, int32_t to) {
  if (to != kImageFormatBgra32)
    return nullptr;
  switch (from) {
    case kImageFormatOpaque32:
      return &ConvertOpaque32ToBgra;
    case kImageFormat4Bit:
      return &Convert4BitToBgra;
    case kImageFormat8Bit:
      return &Convert8BitToBgra;
    default:
      return nullptr;
  }
}
