#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// A PNG decoded to 8-bit R, G, B, A rows (straight alpha, rows of 4 x width bytes, top row first)
// with the resolution of its pHYs chunk in dots per inch (0 = none given).
struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  double horizontalDpi = 0;
  double verticalDpi = 0;
};

// Decodes PNG bytes within the decoders' memory budget (decode_limits.h): the size allowed, every
// side chunk at most kMaxSideChunkBytes (also once decompressed) and at most kMaxSideChunks of
// them kept. Every colour type and depth (palette, grey, 16 bits, interlaced) becomes 8-bit RGBA:
// 8-bit RGB and RGBA through a quick road of our own (libdeflate and vector unfiltering), the rest
// through libpng. False, with `out` emptied, for damaged or truncated bytes (the image data and
// the end chunk must be whole) or a picture over the budget. Any thread.
[[nodiscard]] bool DecodePngPixels(const uint8_t* data, size_t size, PngPixels* out);

}  // namespace gfx
