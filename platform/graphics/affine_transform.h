#pragma once

#include "platform/graphics/geometry.h"

namespace gfx {

// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty. Composition follows the usual
// drawing convention: Concat(t1, t2) applies t1 first, then t2. Plain value type, any thread.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  bool operator==(const AffineTransform&) const = default;

  static AffineTransform Identity() { return {}; }
  static AffineTransform Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform Rotation(double radians);

  bool IsIdentity() const { return *this == AffineTransform(); }
  // This transform followed by `next`.
  AffineTransform Concat(const AffineTransform& next) const;
  // A translation applied before this transform (the way a drawing context translates).
  AffineTransform Translated(double dx, double dy) const {
    return Translation(dx, dy).Concat(*this);
  }
  AffineTransform Scaled(double sx, double sy) const { return Scaling(sx, sy).Concat(*this); }
  // The inverse; false (and the identity) when the transform is singular.
  [[nodiscard]] bool Invert(AffineTransform* inverse) const;

  Point Apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the transformed rectangle.
  Rect ApplyToRect(const Rect& r) const;
};

}  // namespace gfx
