#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/decode_limits.h"

namespace imageio {

// The decoders' memory budget (platform/graphics/decode_limits.h): readers check a declared size
// against it before they allocate.
using gfx::ImageSizeAllowed;
using gfx::kMaxDecoderWorkBytes;
using gfx::kMaxImagePixels;
using gfx::kMaxImageSide;
using gfx::kMaxSideChunkBytes;
using gfx::kMaxSideChunks;

}  // namespace imageio
