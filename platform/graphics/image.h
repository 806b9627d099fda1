#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/color.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

// A bitmap of 32-bit pixels (Cairo's native premultiplied ARGB), owned by the object (or shown
// over memory of its owner's, OverPixels). Images are
// what canvases draw into and what they draw; move-only, Clone() copies the pixels. Any thread,
// one thread at a time per image.
class Image {
 public:
  // How the bytes given to FromPixels are laid out.
  enum class PixelFormat {
    kRgba8,                // bytes R, G, B, A; straight alpha
    kBgra8,                // bytes B, G, R, A; straight alpha
    kBgrx8,                // bytes B, G, R and one ignored byte; opaque
    kPremultipliedNative,  // 32-bit words 0xAARRGGBB, premultiplied (the format of this class)
  };

  Image() = default;
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // A transparent image; empty when a size is not positive or too large.
  static Image Create(int width, int height);
  // An image over outside memory: `width` x `height` premultiplied 32-bit words 0xAARRGGBB (bytes
  // B, G, R, A on this little-endian machine) with rows `strideBytes` apart, drawn into and read
  // in place. The memory is not owned and must outlive the image and every canvas over it. Empty
  // for null pixels, a size Create refuses, or a stride that is shorter than a row or not a
  // multiple of 4 (Cairo addresses rows by whole words).
  static Image OverPixels(uint8_t* pixels, int width, int height, int64_t strideBytes);
  // The same over opaque pixels that are only drawn from, never into: bytes B, G, R and one byte
  // that is not read. A picture drawn many times a second is drawn from its own memory so, not
  // copied first.
  static Image OverOpaquePixels(const uint8_t* pixels, int width, int height, int64_t strideBytes);
  // Copies a pixel buffer of `width` x `height` with rows `strideBytes` apart.
  static Image FromPixels(const uint8_t* pixels,
                          int width,
                          int height,
                          int strideBytes,
                          PixelFormat format);
  // Reads a PNG file; empty when the file is missing or not a readable PNG.
  static Image LoadPng(const std::string& path);
  // Decodes PNG bytes in memory under the decoders' memory budget (DecodePngPixels); empty when
  // they are not a readable PNG or ask for more than the budget.
  static Image DecodePng(const uint8_t* data, size_t size);

  Image Clone() const;
  bool IsEmpty() const { return surface_ == nullptr; }
  int Width() const;
  int Height() const;
  // The pixel at (x, y) (top-left origin) with straight alpha; transparent outside the image.
  Rgba8 PixelAt(int x, int y) const;
  // Writes the image as PNG through a temporary file beside `path`; false on failure.
  [[nodiscard]] bool WritePng(const std::string& path) const;

  cairo_surface_t* CairoSurface() const { return surface_; }

 private:
  explicit Image(cairo_surface_t* surface) : surface_(surface) {}
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace gfx
