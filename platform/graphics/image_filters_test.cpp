/*
 * Runs single-pixel images through the colour matrix, colour controls and grey kernels and
 * compares the pixel read back exactly, so rounding and the storage of translucent pixels count as
 * well as the formulas.
 */
#include "platform/graphics/image_filters.h"

#include <gtest/gtest.h>

#include <functional>

namespace gfx {
namespace {

Image OnePixel(Rgba8 p) {
  const uint8_t bytes[4] = {p.r, p.g, p.b, p.a};
  return Image::FromPixels(bytes, 1, 1, 4, Image::PixelFormat::kRgba8);
}

TEST(ImageFiltersTest, KernelsGiveTheirPixels) {
  ColorMatrix tint;  // every channel 0.2 r + 0.4 g + 0.6 b, alpha halved
  // The list holds pointers to the matrix's own arrays, so these writes change tint itself.
  for (double* v : {tint.red, tint.green, tint.blue}) {
    v[0] = 0.2;
    v[1] = 0.4;
    v[2] = 0.6;
    v[3] = 0;
  }
  tint.alpha[3] = 0.5;
  ColorMatrix bias;  // red from the bias alone
  bias.red[0] = 0;
  bias.bias[0] = 0.5;
  struct Case {
    const char* name;
    std::function<Image(const Image&)> filter;
    Rgba8 in;
    Rgba8 out;
  };
  // In "controls pressed" green goes 0 to 0.159 (saturation), -0.191 (brightness), 0.327
  // (contrast), giving 83; clamping before the contrast step would give 96. In "grey red" 0.3 x
  // 255 rounds to 77, which premultiplied by alpha 128 is stored as 39 and reads back as 78.
  const Case cases[] = {
      {"tint",
       [&](const Image& i) { return ApplyColorMatrix(i, tint); },
       {255, 128, 0, 255},
       {102, 102, 102, 128}},
      {"bias",
       [&](const Image& i) { return ApplyColorMatrix(i, bias); },
       {10, 20, 30, 255},
       {128, 20, 30, 255}},
      {"identity matrix",
       [](const Image& i) { return ApplyColorMatrix(i, ColorMatrix{}); },
       {10, 200, 30, 255},
       {10, 200, 30, 255}},
      {"controls pressed",
       [](const Image& i) { return ApplyColorControls(i, 0.25, -0.35, 0.25); },
       {255, 0, 0, 255},
       {99, 83, 83, 255}},
      {"controls unchanged",
       [](const Image& i) { return ApplyColorControls(i, 1, 0, 1); },
       {10, 200, 30, 255},
       {10, 200, 30, 255}},
      {"controls grey",
       [](const Image& i) { return ApplyColorControls(i, 0, 0, 1); },
       {0, 255, 0, 255},
       {182, 182, 182, 255}},
      {"grey red",
       [](const Image& i) { return GreyVersion(i, 0.5); },
       {255, 0, 0, 255},
       {78, 78, 78, 128}},
      {"grey blue",
       [](const Image& i) { return GreyVersion(i, 0.5); },
       {0, 0, 255, 255},
       {28, 28, 28, 128}},
      {"grey transparent",
       [](const Image& i) { return GreyVersion(i, 0.5); },
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image out = c.filter(OnePixel(c.in));
    // A wrong width ends the whole test here, leaving later cases unrun, while a wrong pixel lets
    // them continue.
    ASSERT_EQ(1, out.Width());
    EXPECT_EQ(c.out, out.PixelAt(0, 0));
  }
  EXPECT_TRUE(GreyVersion(Image(), 0.5).IsEmpty());
}

}  // namespace
}  // namespace gfx
