#pragma once

#include <cstdint>

namespace gfx {

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const Color&) const = default;

  static Color FromRgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  }
  Color WithAlpha(double a) const { return {red, green, blue, a}; }
};

// One pixel as stored bytes, straight alpha.
struct Rgba8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const Rgba8&) const = default;
};

}  // namespace gfx
