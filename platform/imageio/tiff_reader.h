#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/image.h"
#include "platform/imageio/decoded_picture.h"

namespace imageio {

// Decodes the first picture of a TIFF file with libtiff (any layout libtiff can turn into RGBA).
// Empty for anything malformed, truncated or too large. Any thread.
gfx::Image DecodeTiff(const uint8_t* data, size_t size);
// The same into the picture record: straight R, G, B, A rows and the resolution in dots per inch.
// 8-bit RGB, RGBA and grey strips are read as stored, so their alpha keeps its colours exactly;
// other layouts go through libtiff's RGBA reading. False, with the record emptied, on any failure.
[[nodiscard]] bool DecodeTiffPicture(const uint8_t* data, size_t size, DecodedPicture* picture);

}  // namespace imageio
