#pragma once

#include <cstdint>
#include <vector>

namespace imageio {

// The order of the 8-bit channels of one pixel of a decoded picture.
enum class PictureChannels {
  kGrey,  // one byte
  kRgb,   // R, G, B
  kRgba,  // R, G, B, A
  kArgb,  // A, R, G, B
  kBgra,  // B, G, R, A
  kCmyk,  // C, M, Y, K, 0 = no ink
};

// Bytes of one pixel of each channel order.
constexpr uint32_t PictureBytesPerPixel(PictureChannels channels) {
  switch (channels) {
    case PictureChannels::kGrey:
      return 1;
    case PictureChannels::kRgb:
      return 3;
    case PictureChannels::kRgba:
    case PictureChannels::kArgb:
    case PictureChannels::kBgra:
    case PictureChannels::kCmyk:
      return 4;
  }
  return 0;
}

// A picture as the file codecs read and write it: rows of 8-bit channels, top row first, with
// straight (not premultiplied) alpha so that translucent pixels keep their colour, and the
// resolution in dots per inch (0 = unknown). Rows are `bytesPerRow` apart; the bytes are owned.
// A plain value for one thread at a time.
struct DecodedPicture {
  int32_t width = 0;
  int32_t height = 0;
  PictureChannels channels = PictureChannels::kBgra;
  uint64_t bytesPerRow = 0;
  double horizontalDpi = 0;
  double verticalDpi = 0;
  std::vector<uint8_t> bytes;
};

}  // namespace imageio
