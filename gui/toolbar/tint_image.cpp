/*
 * Tints bitmaps through a colour matrix and supplies the version test that decides whether the
 * tint is applied at all.
 */
#include "gui/toolbar/tint_image.h"

#include "platform/graphics/image_filters.h"
#include "platform/system/os_version.h"

bool SystemIsAtLeast(uint8_t major, uint8_t minor) {
  uint8_t m = 0, n = 0, patch = 0;
  sys::GetOsVersion(&m, &n, &patch);
  // The minor number counts only when the majors are equal: for 10.15, version 11.0 passes and
  // 10.14 does not.
  return m > major || (m == major && n >= minor);
}

gfx::Image TintImageWithColour(const gfx::Image& bitmap,
                               double alpha,
                               double red,
                               double green,
                               double blue) {
  if (!SystemIsAtLeast(10, 15))
    return bitmap.Clone();
  gfx::ColorMatrix matrix;
  // All three colour rows get the same weights, so the output channels come out equal.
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
