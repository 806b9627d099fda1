#pragma once

#include <vector>

#include "platform/graphics/color.h"

namespace gfx {

// Colour stops of a gradient, positions 0..1 in ascending order; between two stops the colour is
// interpolated linearly, before the first and after the last it is the end colour.
struct Gradient {
  struct Stop {
    double position;
    Color color;
  };
  std::vector<Stop> stops;
};

}  // namespace gfx
