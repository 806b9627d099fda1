/*
 * Does the matrix arithmetic behind AffineTransform, treating a point as the row vector [x y 1],
 * so that a product reads left to right in the order the transforms apply.
 */
#include "platform/graphics/affine_transform.h"

#include <algorithm>
#include <cmath>

namespace gfx {

AffineTransform AffineTransform::Rotation(double radians) {
  double cs = std::cos(radians);
  double sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

// Scaling by 2 and then translating by 3 gives tx = 0 * 1 + 0 * 0 + 3 = 3; the other order gives 3
// * 2 = 6.
AffineTransform AffineTransform::Concat(const AffineTransform& n) const {
  return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
          c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

bool AffineTransform::Invert(AffineTransform* inverse) const {
  double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) {
    *inverse = AffineTransform();
    return false;
  }
  *inverse = {
      d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  return true;
}

Rect AffineTransform::ApplyToRect(const Rect& r) const {
  // All four corners are needed, since a rotation or shear can make any of them the extreme.
  Point p[4] = {Apply({r.MinX(), r.MinY()}), Apply({r.MaxX(), r.MinY()}),
                Apply({r.MinX(), r.MaxY()}), Apply({r.MaxX(), r.MaxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace gfx
