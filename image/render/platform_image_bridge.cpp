/*
 * Turns an image buffer into a picture the platform can draw. Buffers without a plane or a size
 * end early; the accelerated road is tried next, and when it gives nothing, BgraSource supplies
 * the rows that FromPixels reads with their own stride.
 */
#include "image/render/platform_image_bridge.h"

#include <climits>
#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/render/bgra_source.h"

gfx::Image CreateCGImageWithVImage(const LImageBuffer& /*buffer*/, bool /*opaque*/) {
  return gfx::Image();
}

gfx::Image CreateCGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque) {
  const LImageFormat& format = buffer.GetFormat();
  if (format.width < 1 || format.height < 1 || !buffer.GetPlane())
    return gfx::Image();
  gfx::Image accelerated = CreateCGImageWithVImage(buffer, opaque);
  if (!accelerated.IsEmpty())
    return accelerated;
  // Format 0's B, G, R, A bytes are the picture's own word order.
  LImageBuffer converted;
  const LImageBuffer* source = BgraSource(buffer, &converted);
  if (!source)
    return gfx::Image();
  const uint64_t stride = source->GetFormat().rowStride;
  // FromPixels is handed the stride as an int, so a larger one must be refused before the cast
  // could change it.
  if (stride > INT_MAX)
    return gfx::Image();
  return gfx::Image::FromPixels(
      source->GetPlane(), format.width, format.height, static_cast<int>(stride),
      opaque ? gfx::Image::PixelFormat::kBgrx8 : gfx::Image::PixelFormat::kBgra8);
}
