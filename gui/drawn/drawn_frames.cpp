/*
 * Fills rectangles in two ways: a two-colour linear gradient, drawn straight on the canvas within
 * a saved and restored state, and a flat grey, handed to the paint context.
 */
#include "gui/drawn/drawn_frames.h"

#include "gui/paint/fill_brush.h"
#include "gui/paint/paint_context.h"
#include "platform/graphics/canvas.h"

void FillRectGradient(LPaintContext& context,
                      const LGuiColorAlpha& colour1,
                      const LGuiColorAlpha& colour2,
                      bool vertical,
                      int x,
                      int y,
                      int width,
                      int height) {
  if (!context.cg)
    return;
  const float c0[4] = {colour1.RedByte() / 255.0f, colour1.GreenByte() / 255.0f,
                       colour1.BlueByte() / 255.0f, colour1.alpha / 255.0f};
  const float c1[4] = {colour2.RedByte() / 255.0f, colour2.GreenByte() / 255.0f,
                       colour2.BlueByte() / 255.0f, colour2.alpha / 255.0f};
  // The two-colour function sampled at its ends is the straight ramp between them.
  gfx::Gradient gradient;
  for (float t : {0.0f, 1.0f}) {
    float c[4];
    InterpolateTwoColours(c0, c1, t, c);
    gradient.stops.push_back({t, gfx::Color{c[0], c[1], c[2], c[3]}});
  }
  gfx::Canvas& canvas = *context.cg;
  // The clip and the anti-aliasing switch last only until Restore, so they do not reach what is
  // drawn afterwards.
  canvas.Save();
  canvas.SetAntialias(false);
  // The gradient line has a direction but no breadth, so the clip is what bounds the fill across
  // it.
  canvas.ClipToRect(gfx::Rect(x, y, width, height));
  const gfx::Point start{double(x), double(y)};
  const gfx::Point end = vertical ? gfx::Point{double(x), double(y) + height}
                                  : gfx::Point{double(x) + width, double(y)};
  canvas.DrawLinearGradient(gradient, start, end, false);
  canvas.Restore();
}

void DrawGreyFrame(LPaintContext& context, const gfx::Rect& rect) {
  // The casts drop fractions: a corner of 1.7, 1.2 and a size of 5.9 by 3.9 fill columns 1 to 5
  // and rows 1 to 3.
  context.FillRect(static_cast<int>(rect.X()), static_cast<int>(rect.Y()),
                   static_cast<int>(rect.Width()), static_cast<int>(rect.Height()),
                   kGreyFrameColour);
}
