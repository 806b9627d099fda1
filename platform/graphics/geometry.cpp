#include "platform/graphics/geometry.h"

#include <cmath>

namespace gfx {

Rect Rect::Rounded() const {
  double x0 = std::round(MinX());
  double y0 = std::round(MinY());
  return Rect(x0, y0, std::round(MaxX()) - x0, std::round(MaxY()) - y0);
}

}  // namespace gfx
