/*
 * Loads an SVG through librsvg and has it drawn on the Cairo surface of a newly created image,
 * releasing the handle and any error on one shared path before choosing the result.
 */
#include "platform/icontheme/svg_image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace icontheme {

gfx::Image RenderSvgFile(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0)
    return gfx::Image();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    if (error)
      g_error_free(error);
    return gfx::Image();
  }
  gfx::Image image = gfx::Image::Create(width, height);
  bool drawn = false;
  if (!image.IsEmpty()) {
    cairo_t* cr = cairo_create(image.CairoSurface());
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so it is finished here before the pixels are read without it.
    cairo_surface_flush(image.CairoSurface());
  }
  if (error)
    g_error_free(error);
  g_object_unref(handle);
  return drawn ? std::move(image) : gfx::Image();
}

}  // namespace icontheme
