#pragma once

#include <cstddef>
#include <cstdint>

namespace imageio {

// The largest picture a reader decodes: each side at most the largest image the canvas takes,
// and at most 2^25 pixels (128 MiB of 32-bit pixels) in all, so that a forged header cannot make
// a reader allocate without bound.
constexpr int64_t kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = int64_t{1} << 25;

// Whether a picture of that size may be decoded; sizes below 1 are refused.
inline bool ImageSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// Whether PNG bytes declare an allowed size in their header chunk (big-endian width and height
// at bytes 16 and 20), checked before the PNG decoder allocates the picture.
inline bool PngSizeAllowed(const uint8_t* data, size_t size) {
  if (!data || size < 24)
    return false;
  auto be32 = [data](size_t at) {
    return int64_t{data[at]} << 24 | int64_t{data[at + 1]} << 16 | int64_t{data[at + 2]} << 8 |
           int64_t{data[at + 3]};
  };
  return ImageSizeAllowed(be32(16), be32(20));
}

}  // namespace imageio
