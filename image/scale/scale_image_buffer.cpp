/*
 * Tries direct resampling between two BGRA pictures first. For any other pair, or when that scaler
 * returns false, the source becomes a gfx::Image that is drawn through a canvas over the
 * destination's full rectangle.
 */
#include "image/scale/scale_image_buffer.h"

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/render/image_renderer.h"
#include "image/render/platform_image_bridge.h"
#include "image/scale/platform_scale.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

bool ScaleImageBuffer(LImageBuffer& destination, const LImageBuffer& source) {
  if (source.GetFormat().formatId == kImageFormatBgra32 &&
      destination.GetFormat().formatId == kImageFormatBgra32 && ScaleARGB8888(destination, source))
    return true;
  // Keeping alpha lets a format 0 source blend with the pixels the destination already holds.
  const gfx::Image picture = CreateCGImageFromImageBuffer(source, /*opaque=*/false);
  if (picture.IsEmpty() || !destination.EnsureStore())
    return false;
  const LImageFormat& to = destination.GetFormat();
  ImageRenderer renderer(&destination);
  if (!renderer.IsValid())
    return false;
  renderer.Canvas()->DrawImage(picture, gfx::Rect(0, 0, to.width, to.height), gfx::Rect(), 1.0);
  return true;
}
