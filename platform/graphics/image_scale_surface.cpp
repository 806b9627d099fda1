// ScaleImage, apart from the sample-plane scaling: it reaches the Cairo surfaces of images, which
// programs that only scale planes (the video frames of the command-line tools) do not link.
#include <cairo.h>

#include <cstddef>

#include "platform/graphics/image.h"
#include "platform/graphics/image_scale.h"

namespace gfx {

Image ScaleImage(const Image& image, int width, int height) {
  if (image.IsEmpty())
    return Image();
  Image scaled = Image::Create(width, height);
  if (scaled.IsEmpty())
    return scaled;
  cairo_surface_t* from = image.CairoSurface();
  cairo_surface_t* to = scaled.CairoSurface();
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const ConstSamplePlane source{cairo_image_surface_get_data(from), image.Width(), image.Height(),
                                size_t(cairo_image_surface_get_stride(from))};
  const SamplePlane destination{cairo_image_surface_get_data(to), width, height,
                                size_t(cairo_image_surface_get_stride(to))};
  if (!ScaleArgb8888(source, destination))
    return Image();
  cairo_surface_mark_dirty(to);
  return scaled;
}

}  // namespace gfx
