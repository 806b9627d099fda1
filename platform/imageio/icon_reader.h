#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"

namespace imageio {

// Reads an icon (.ico, type 1) or cursor (.cur, type 2) file: the largest of its pictures (the
// one with more colour bits between two of a size), stored as a bitmap with a transparency mask
// or as PNG. Empty for anything malformed, truncated or too large. Any thread.
gfx::Image DecodeIcon(const uint8_t* data, size_t size);

}  // namespace imageio
