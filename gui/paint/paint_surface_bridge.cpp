/*
 * Sizes and paints a control for a view of another kind, converting between the view's points and
 * the control's device pixels.
 */
#include "gui/paint/paint_surface_bridge.h"

#include <cmath>

#include "gui/fonts/character_unit.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control.h"
#include "platform/appkit/view.h"
#include "platform/graphics/canvas.h"

void LPaintSurfaceBridge::FrameChanged() {
  const double s = GetBackingScaleFactor(*surface_);
  const gfx::Size size = surface_->Frame().size;
  const int w = static_cast<int>(std::floor(size.width * s + 0.5));
  const int h = static_cast<int>(std::floor(size.height * s + 0.5));
  if (w == control_->width && h == control_->height && !forcedRefresh_)
    return;
  control_->width = w;
  control_->height = h;
  control_->OnSize(w, h);
}

void LPaintSurfaceBridge::Draw(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  const double s = GetBackingScaleFactor(*surface_);
  canvas.Save();
  gfx::Rect dirty = dirtyRect;
  // At scale 2 the canvas is halved and a 30 by 20 dirty rectangle becomes 60 by 40, so the
  // control can paint in device pixels.
  if (s > 1) {
    canvas.Scale(1 / s, 1 / s);
    dirty = dirty.Scaled(s);
  }
  {
    LPaintContext context;
    context.cg = &canvas;
    context.view = surface_;
    context.rect = dirty;
    control_->Paint(context);
  }
  forcedRefresh_ = false;
  canvas.Restore();
}
