#include "platform/graphics/image_filters.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {
namespace {

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

uint8_t ToByte(double v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
}

// Runs the kernel over every pixel of a copy of the image.
template <typename Kernel>
Image MapPixels(const Image& image, Kernel kernel) {
  Image out = image.Clone();
  if (out.IsEmpty())
    return out;
  cairo_surface_t* surface = out.CairoSurface();
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < out.Height(); ++y) {
    uint8_t* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < out.Width(); ++x) {
      uint32_t word;
      std::memcpy(&word, row + 4 * static_cast<size_t>(x), 4);
      // Premultiplied words to straight colour.
      const double a = (word >> 24) / 255.0;
      auto channel = [a](uint32_t v) { return a > 0 ? Clamp01((v & 0xff) / 255.0 / a) : 0.0; };
      Color c = kernel(Color{channel(word >> 16), channel(word >> 8), channel(word), a});
      const uint8_t a8 = ToByte(c.alpha);
      auto premultiply = [a8](double v) {
        return static_cast<uint32_t>((ToByte(v) * a8 + 127) / 255);
      };
      word = static_cast<uint32_t>(a8) << 24 | premultiply(c.red) << 16 |
             premultiply(c.green) << 8 | premultiply(c.blue);
      std::memcpy(row + 4 * static_cast<size_t>(x), &word, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  return out;
}

double Dot(const double (&v)[4], const Color& c) {
  return v[0] * c.red + v[1] * c.green + v[2] * c.blue + v[3] * c.alpha;
}

}  // namespace

Image ApplyColorMatrix(const Image& image, const ColorMatrix& m) {
  return MapPixels(image, [&m](const Color& c) {
    return Color{Clamp01(Dot(m.red, c) + m.bias[0]), Clamp01(Dot(m.green, c) + m.bias[1]),
                 Clamp01(Dot(m.blue, c) + m.bias[2]), Clamp01(Dot(m.alpha, c) + m.bias[3])};
  });
}

Image ApplyColorControls(const Image& image,
                         double saturation,
                         double brightness,
                         double contrast) {
  return MapPixels(image, [=](const Color& c) {
    const double luminance = 0.2125 * c.red + 0.7154 * c.green + 0.0721 * c.blue;
    auto adjust = [&](double v) {
      v = luminance + (v - luminance) * saturation;
      v += brightness;
      return Clamp01((v - 0.5) * contrast + 0.5);
    };
    return Color{adjust(c.red), adjust(c.green), adjust(c.blue), c.alpha};
  });
}

Image GreyVersion(const Image& image, double alpha) {
  return MapPixels(image, [alpha](const Color& c) {
    const double grey = Clamp01(0.3 * c.red + 0.59 * c.green + 0.11 * c.blue);
    return Color{grey, grey, grey, Clamp01(c.alpha * alpha)};
  });
}

}  // namespace gfx
