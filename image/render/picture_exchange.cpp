/*
 * Copies pixels between decoded pictures and image buffers, one row at a time. Reading checks the
 * record first, then allocates the buffer with the format from PictureFormat and lets ReadRow
 * reorder each row. Writing obtains format-0 pixels through BgraSource and packs them without row
 * padding. Both directions use the same inch factor, so a resolution survives the trip through
 * dots per inch.
 */
#include "image/render/picture_exchange.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/format/pixel_formats.h"
#include "image/render/bgra_source.h"

namespace {

using imageio::PictureChannels;

constexpr double kInchesPerMetre = 39.3701;

// Pixels per metre of a resolution in dots per inch, rounded; 0 for an unknown (not positive) or
// unrepresentable one.
uint32_t PixelsPerMetre(double dpi) {
  // Adding 0.5 and truncating rounds to nearest: 72 dpi gives 2834.65 and so 2835.
  const double value = std::trunc(dpi * kInchesPerMetre + 0.5);
  // The negated comparison also catches NaN. The range has to be checked before the cast, which is
  // undefined for a double that does not fit.
  if (!(value >= 1) || value > UINT32_MAX)
    return 0;
  return static_cast<uint32_t>(value);
}

// The format-0 picture's format: size, resolution and, with both resolutions, the pixel aspect.
LImageFormat PictureFormat(const imageio::DecodedPicture& picture) {
  LImageFormat format = LImageFormat::Make(kImageFormatBgra32, picture.width, picture.height);
  format.horizontalResolution = PixelsPerMetre(picture.horizontalDpi);
  format.verticalResolution = PixelsPerMetre(picture.verticalDpi);
  const uint32_t h = format.horizontalResolution, v = format.verticalResolution;
  if (h > 0 && v > 0) {
    const uint32_t divisor = std::gcd(h, v);
    // The terms are crossed because a higher resolution means a smaller pixel: 3937 across and
    // 7874 down give 2 : 1, a pixel twice as wide as high. Terms too large for int32_t leave the
    // aspect that Make set.
    if (v / divisor <= INT32_MAX && h / divisor <= INT32_MAX)
      format.aspect =
          LRational{static_cast<int32_t>(v / divisor), static_cast<int32_t>(h / divisor)};
  }
  return format;
}

// One row of `width` pixels in the picture's channel order into B, G, R, A bytes.
void ReadRow(PictureChannels channels, const uint8_t* in, uint8_t* out, int32_t width) {
  if (channels == PictureChannels::kBgra) {
    std::memcpy(out, in, 4 * static_cast<size_t>(width));
    return;
  }
  const uint32_t step = imageio::PictureBytesPerPixel(channels);
  for (int32_t x = 0; x < width; ++x, in += step, out += 4) {
    switch (channels) {
      case PictureChannels::kGrey:
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
        break;
      case PictureChannels::kRgb:
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
        break;
      case PictureChannels::kRgba:
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        break;
      case PictureChannels::kArgb:
        out[0] = in[3], out[1] = in[2], out[2] = in[1], out[3] = in[0];
        break;
      case PictureChannels::kCmyk: {
        // The share of light that K lets through. Each product is at most 255 x 255 and the
        // division drops the fraction, so results stay within 0-255.
        const uint32_t white = 255u - in[3];
        out[0] = static_cast<uint8_t>((255u - in[2]) * white / 255);
        out[1] = static_cast<uint8_t>((255u - in[1]) * white / 255);
        out[2] = static_cast<uint8_t>((255u - in[0]) * white / 255);
        out[3] = 255;
        break;
      }
      case PictureChannels::kBgra:
        break;
    }
  }
}

}  // namespace

ImageResult ReadCGImageIntoBuffer(LWaitInterface* progress,
                                  LImageBuffer* buffer,
                                  const imageio::DecodedPicture& picture) {
  if (progress && progress->IsCancelled())
    return ImageResult::kCancelled;
  if (!buffer || picture.width < 1 || picture.height < 1)
    return ImageResult::kFailed;
  const uint64_t pixelRow =
      uint64_t{imageio::PictureBytesPerPixel(picture.channels)} * uint64_t(picture.width);
  const uint64_t rows = static_cast<uint64_t>(picture.height);
  // Dividing the size avoids a product of height and row length that could overflow. With two rows
  // of 12 bytes but only 23 present, 23 / 2 = 11 is too short. The height is known to be at least
  // 1 here.
  if (picture.bytesPerRow < pixelRow || picture.bytes.size() / rows < picture.bytesPerRow)
    return ImageResult::kFailed;
  // Comes after the checks because it gives the buffer its new format and size; a stop from here
  // on leaves the buffer in that new shape.
  if (!buffer->AllocateStore(PictureFormat(picture), 0, 0, 0))
    return ImageResult::kFailed;
  uint8_t* out = buffer->GetWritablePlane();
  const uint64_t stride = buffer->GetFormat().rowStride;
  for (uint64_t y = 0; y < rows; ++y) {
    if (progress && progress->IsCancelled())
      return ImageResult::kCancelled;
    ReadRow(picture.channels, picture.bytes.data() + y * picture.bytesPerRow, out + y * stride,
            picture.width);
  }
  return ImageResult::kDone;
}

bool CreatePlatformPicture(const LImageBuffer& buffer,
                           bool opaque,
                           imageio::DecodedPicture* picture) {
  *picture = imageio::DecodedPicture();
  // Has to live until the rows are copied, as `source` may point to it.
  LImageBuffer converted;
  const LImageBuffer* source = BgraSource(buffer, &converted);
  if (!source)
    return false;
  // Taken from the original buffer because BgraSource makes the converted one from format id and
  // size alone, without asking for the resolutions.
  const LImageFormat& format = buffer.GetFormat();
  const uint64_t rowBytes = 4 * static_cast<uint64_t>(format.width);
  picture->bytes.resize(rowBytes * static_cast<uint64_t>(format.height));
  // The stride belongs to whichever buffer is read and may exceed rowBytes, so source and
  // destination advance separately.
  const uint64_t stride = source->GetFormat().rowStride;
  for (int32_t y = 0; y < format.height; ++y) {
    uint8_t* row = picture->bytes.data() + static_cast<uint64_t>(y) * rowBytes;
    std::memcpy(row, source->GetPlane() + static_cast<uint64_t>(y) * stride, rowBytes);
    if (opaque) {
      for (uint64_t x = 3; x < rowBytes; x += 4)
        row[x] = 255;
    }
  }
  picture->width = format.width;
  picture->height = format.height;
  picture->channels = PictureChannels::kBgra;
  picture->bytesPerRow = rowBytes;
  // The quotient is left unrounded, so 2835 becomes about 72.009 dpi and reads back as 2835. An
  // unknown resolution of 0 stays 0.
  picture->horizontalDpi = format.horizontalResolution / kInchesPerMetre;
  picture->verticalDpi = format.verticalResolution / kInchesPerMetre;
  return true;
}
