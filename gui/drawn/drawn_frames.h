#pragma once

#include "gui/paint/gui_color.h"
#include "platform/graphics/geometry.h"

class LPaintContext;

// Fills the rectangle with a gradient from colour1 at its left (top, when `vertical`) edge to
// colour2 at the right (bottom) edge, nothing beyond it, without anti-aliasing.
void FillRectGradient(LPaintContext& context,
                      const LGuiColorAlpha& colour1,
                      const LGuiColorAlpha& colour2,
                      bool vertical,
                      int x,
                      int y,
                      int width,
                      int height);

// The grey of DrawGreyFrame.
constexpr LGuiColorAlpha kGreyFrameColour = LGuiColorAlpha::FromBytes(137, 140, 149);

// Fills the rectangle (its corner and size truncated) with the frame grey.
void DrawGreyFrame(LPaintContext& context, const gfx::Rect& rect);
