#pragma once

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace gfx {

// Pixel kernels over whole images: each returns a new image of the same size, every pixel worked
// out from the same pixel of the source in straight-alpha colour (0..1 per channel), the results
// clamped to 0..1. Any thread.

// A 4 x 4 colour matrix with a bias: each output channel is the dot product of its vector with
// the source (r, g, b, a), plus its bias.
struct ColorMatrix {
  double red[4] = {1, 0, 0, 0};
  double green[4] = {0, 1, 0, 0};
  double blue[4] = {0, 0, 1, 0};
  double alpha[4] = {0, 0, 0, 1};
  double bias[4] = {0, 0, 0, 0};
};
Image ApplyColorMatrix(const Image& image, const ColorMatrix& matrix);

// Saturation (0 grey, 1 unchanged: a mix with the pixel's luminance, Rec. 709 weights), then
// brightness (added), then contrast (a mix with middle grey: 1 unchanged). Alpha is kept.
Image ApplyColorControls(const Image& image, double saturation, double brightness, double contrast);

// The grey version of an image: each colour channel becomes 0.3 r + 0.59 g + 0.11 b and alpha is
// multiplied by `alpha`.
Image GreyVersion(const Image& image, double alpha);

}  // namespace gfx
