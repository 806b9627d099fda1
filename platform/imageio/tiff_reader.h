#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"

namespace imageio {

// Decodes the first picture of a TIFF file with libtiff (any layout libtiff can turn into RGBA).
// Empty for anything malformed, truncated or too large. Any thread.
gfx::Image DecodeTiff(const uint8_t* data, size_t size);

}  // namespace imageio
