#include "platform/graphics/geometry.h"

#include <cmath>
#include <cstddef>

namespace gfx {

Rect Rect::Rounded() const {
  double x0 = std::round(MinX());
  double y0 = std::round(MinY());
  return Rect(x0, y0, std::round(MaxX()) - x0, std::round(MaxY()) - y0);
}

void AddDamage(Rect rect, std::vector<Rect>* damage) {
  constexpr size_t kMaxRects = 8;
  if (rect.IsEmpty())
    return;
  for (size_t i = 0; i < damage->size();) {
    if ((*damage)[i].Intersects(rect)) {
      rect = rect.Union((*damage)[i]);
      damage->erase(damage->begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  damage->push_back(rect);
  if (damage->size() > kMaxRects) {
    Rect all;
    for (const Rect& r : *damage)
      all = all.Union(r);
    damage->assign(1, all);
  }
}

}  // namespace gfx
