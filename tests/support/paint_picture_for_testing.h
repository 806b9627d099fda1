#pragma once

#include "gui/paint/paint_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"

namespace tarvel::test {

// A paint context over a transparent picture of the given size, for painting a control without
// a view and reading its pixels back.
struct PaintPicture {
  PaintPicture(int w, int h) : image(gfx::Image::Create(w, h)), canvas(image) {
    context.cg = &canvas;
    context.rect = gfx::Rect(0, 0, w, h);
  }
  gfx::Image image;
  gfx::Canvas canvas;
  LPaintContext context;
};

}  // namespace tarvel::test
