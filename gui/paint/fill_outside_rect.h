#pragma once

#include <cstdint>

#include "gui/paint/gui_color.h"

class LPaintContext;

// Fills, in `colour` at full opacity, the parts of an `areaWidth` x `areaHeight` area outside the
// `inner` rectangle that lie inside the `clip` rectangle: the margins around a picture shown in a
// larger area, cut to the part being painted. Rectangles are {left, top, right, bottom} in pixels;
// the corners belong to a side band and to the band above or below.
void FillOutsideRect(int32_t areaWidth,
                     int32_t areaHeight,
                     LPaintContext& context,
                     const int32_t inner[4],
                     const int32_t clip[4],
                     const LGuiColor& colour);
