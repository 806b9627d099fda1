#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"
#include "platform/imageio/decoded_picture.h"

namespace imageio {

// Decodes a JPEG picture (baseline or progressive, grey, RGB or CMYK) with libjpeg-turbo. Empty
// for anything malformed, truncated (the library's warnings about corrupt data count as errors)
// or too large. Any thread.
gfx::Image DecodeJpeg(const uint8_t* data, size_t size);
// The same into the picture record: R, G, B, A rows (alpha 255) and the JFIF density as dots per
// inch (0 when the file gives only an aspect). False, with the record emptied, on any failure.
[[nodiscard]] bool DecodeJpegPicture(const uint8_t* data, size_t size, DecodedPicture* picture);

}  // namespace imageio
