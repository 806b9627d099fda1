#include "gui/toolbar/tint_image.h"

#include "platform/graphics/image_filters.h"

gfx::Image TintImageWithColour(const gfx::Image& bitmap,
                               double alpha,
                               double red,
                               double green,
                               double blue) {
  gfx::ColorMatrix matrix;
  for (double* vector : {matrix.red, matrix.green, matrix.blue}) {
    vector[0] = red;
    vector[1] = green;
    vector[2] = blue;
    vector[3] = 0;
  }
  matrix.alpha[0] = matrix.alpha[1] = matrix.alpha[2] = 0;
  matrix.alpha[3] = alpha;
  return gfx::ApplyColorMatrix(bitmap, matrix);
}
