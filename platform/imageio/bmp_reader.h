#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"

namespace imageio {

// Reads a Windows bitmap file ("BM"): 1, 4 and 8 bits with a palette, 16, 24 and 32 bits plain
// or with bit fields, rows bottom-up or top-down; compressed (RLE) bitmaps are not read. Empty
// for anything malformed, truncated or too large. Any thread.
gfx::Image DecodeBmp(const uint8_t* data, size_t size);

// A device-independent bitmap as an icon or cursor entry holds it: the header's height counts the
// colour rows and the transparency mask below them; the mask (or, for 32 bits, the alpha bytes
// when any is set) gives the transparency.
gfx::Image DecodeIconDib(const uint8_t* data, size_t size);

}  // namespace imageio
