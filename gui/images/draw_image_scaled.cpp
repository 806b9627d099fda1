/*
 * Draws all or part of an image, stretched, into a rectangle of a paint context.
 */
#include "gui/images/draw_image_scaled.h"

#include "gui/images/gui_image.h"
#include "gui/paint/paint_context.h"
#include "platform/graphics/geometry.h"

void DrawImageScaled(const LGuiImage& image,
                     LPaintContext& context,
                     double x,
                     double y,
                     double width,
                     double height,
                     double sourceX,
                     double sourceY,
                     double sourceWidth,
                     double sourceHeight) {
  if (!context.cg)
    return;
  const gfx::Size size = image.Size();
  // The comparison is exact: for a 2 x 1 image the part (0, 0, 2, 1) is the whole, (1, 0, 1, 1) is
  // not. Both branches draw at full opacity.
  if (sourceX == 0 && sourceY == 0 && sourceWidth == size.width && sourceHeight == size.height)
    image.DrawStretched(*context.cg, x, y, width, height);
  else
    image.DrawInRect(*context.cg, gfx::Rect(x, y, width, height),
                     gfx::Rect(sourceX, sourceY, sourceWidth, sourceHeight), 1.0);
}
