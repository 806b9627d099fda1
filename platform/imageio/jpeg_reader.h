#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"

namespace imageio {

// Decodes a JPEG picture (baseline or progressive, grey, RGB or CMYK) with libjpeg-turbo. Empty
// for anything malformed, truncated (the library's warnings about corrupt data count as errors)
// or too large. Any thread.
gfx::Image DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace imageio
