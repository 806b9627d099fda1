#pragma once

#include <cstdint>

#include "platform/graphics/color.h"

// A colour of the toolkit: three 16-bit channels, of which drawing uses the high byte.
struct LRGBColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};
using LGuiColor = LRGBColor;

// A colour with an 8-bit alpha, as paint controls keep their colours.
struct LGuiColorAlpha : LRGBColor {
  uint8_t alpha = 255;

  // The colour of 8-bit channels (each stored in the high byte).
  static constexpr LGuiColorAlpha FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    LGuiColorAlpha c;
    c.red = static_cast<uint16_t>(r << 8 | r);
    c.green = static_cast<uint16_t>(g << 8 | g);
    c.blue = static_cast<uint16_t>(b << 8 | b);
    c.alpha = a;
    return c;
  }
  // "RRGGBB" in hexadecimal; black for anything else.
  static LGuiColorAlpha FromHexText(const char* hex) {
    unsigned value = 0;
    for (int i = 0; i < 6; ++i) {
      const char c = hex ? hex[i] : 0;
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0)
        return FromBytes(0, 0, 0);
      value = value << 4 | static_cast<unsigned>(digit);
    }
    return FromBytes(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
  }
  uint8_t RedByte() const { return red >> 8; }
  uint8_t GreenByte() const { return green >> 8; }
  uint8_t BlueByte() const { return blue >> 8; }
  // Each channel's high byte / 255 and the alpha / 255.
  gfx::Color ToColor() const {
    return gfx::Color::FromRgba8(RedByte(), GreenByte(), BlueByte(), alpha);
  }
};
