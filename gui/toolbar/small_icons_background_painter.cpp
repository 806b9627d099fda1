/*
 * Paints a grey gradient over the control's full current width and height, keeping no state
 * between paints.
 */
#include "gui/toolbar/small_icons_background_painter.h"

#include "gui/drawn/drawn_frames.h"
#include "gui/paint/paint_context.h"

void LCustomToolBarSmallIconsBackgroundPainter::Paint(LPaintContext& context) {
  FillRectGradient(context, LGuiColorAlpha::FromBytes(160, 160, 160),
                   LGuiColorAlpha::FromBytes(170, 170, 170), /*vertical=*/true, 0, 0, width,
                   height);
}
