/*
 * Cuts the margin around the inner rectangle into up to four bands, holds each to the clip and
 * fills those that keep some size. Side bands take the clip's whole height and the top and bottom
 * bands its whole width, so corners can be filled twice; the opaque colour makes the second fill
 * change nothing.
 */
#include "gui/paint/fill_outside_rect.h"

#include <algorithm>

#include "gui/paint/fill_brush.h"
#include "gui/paint/paint_context.h"
#include "platform/graphics/geometry.h"

namespace {

// A clip edge held to [0, limit]: anything left of or above the first pixel counts as 0.
int32_t Limit(int32_t value, int32_t limit) {
  return value < 1 ? 0 : std::min(value, limit);
}

// A clip edge beyond the inner rectangle's far edge, held to the area; else that edge.
int32_t BeyondEdge(int32_t value, int32_t edge, int32_t limit) {
  return value > edge ? std::min(value, limit) : edge;
}

}  // namespace

void FillOutsideRect(int32_t areaWidth,
                     int32_t areaHeight,
                     LPaintContext& context,
                     const int32_t inner[4],
                     const int32_t clip[4],
                     const LGuiColor& colour) {
  enum { kLeft, kTop, kRight, kBottom };
  int32_t bands[4][4];
  int count = 0;
  auto add = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    bands[count][kLeft] = left;
    bands[count][kTop] = top;
    bands[count][kRight] = right;
    bands[count][kBottom] = bottom;
    ++count;
  };
  const int32_t sideTop = Limit(clip[kTop], areaHeight);
  const int32_t sideBottom = Limit(clip[kBottom], areaHeight);
  if (inner[kLeft] > 0) {
    // A clip from 3 to 6 against an inner left edge of 1 gives a band from 1 to 1, which is empty.
    add(Limit(clip[kLeft], inner[kLeft]), sideTop, Limit(clip[kRight], inner[kLeft]), sideBottom);
  }
  if (inner[kRight] < areaWidth) {
    // With an inner right edge of 4, a width of 6 and a clip from 0 to 60, the band runs from 4 to
    // 6.
    add(BeyondEdge(clip[kLeft], inner[kRight], areaWidth), sideTop,
        BeyondEdge(clip[kRight], inner[kRight], areaWidth), sideBottom);
  }
  const int32_t spanLeft = Limit(clip[kLeft], areaWidth);
  const int32_t spanRight = Limit(clip[kRight], areaWidth);
  if (inner[kTop] > 0) {
    add(spanLeft, Limit(clip[kTop], inner[kTop]), spanRight, Limit(clip[kBottom], inner[kTop]));
  }
  if (inner[kBottom] < areaHeight) {
    add(spanLeft, BeyondEdge(clip[kTop], inner[kBottom], areaHeight), spanRight,
        BeyondEdge(clip[kBottom], inner[kBottom], areaHeight));
  }
  LFillBrush brush;
  brush.kind = LFillBrushKind::kSolid;
  brush.colour.red = colour.red;
  brush.colour.green = colour.green;
  brush.colour.blue = colour.blue;
  brush.colour.alpha = 255;
  for (int i = 0; i < count; ++i) {
    const int32_t* band = bands[i];
    // Bands that the clip misses arrive here with no width or height and are dropped.
    if (band[kLeft] < band[kRight] && band[kTop] < band[kBottom]) {
      context.FillShape(brush, gfx::Rect(band[kLeft], band[kTop], band[kRight] - band[kLeft],
                                         band[kBottom] - band[kTop]));
    }
  }
}
