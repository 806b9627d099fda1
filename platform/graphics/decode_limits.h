#pragma once

#include <cstdint>

namespace gfx {

// The memory budget of every picture decoder: no picture file, whatever its header says, makes a
// decoder ask for more than this.
//
// The largest picture a decoder produces: each side at most the largest image the canvas takes,
// and at most 2^25 pixels (128 MiB of 32-bit pixels) in all.
constexpr int64_t kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = int64_t{1} << 25;
// What a decoding library may hold besides the picture (coefficient buffers, strips, tiles).
constexpr int64_t kMaxDecoderWorkBytes = int64_t{256} << 20;
// The largest single piece of data that is not pixels (a text, profile or other side chunk).
constexpr int64_t kMaxSideChunkBytes = int64_t{8} << 20;
// How many side chunks a decoder keeps before it skips the rest.
constexpr uint32_t kMaxSideChunks = 256;

// Whether a picture of that size may be decoded; sizes below 1 are refused.
inline bool ImageSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace gfx
