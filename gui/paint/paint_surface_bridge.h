#pragma once

namespace appkit {
class View;
}
namespace gfx {
class Canvas;
struct Rect;
}  // namespace gfx
class LPaintControl;

// Lets a view that is not a paint-control view (a window's content view drawn by a paint control)
// host a paint control: the view forwards its frame changes and its drawing here. Neither the view
// nor the control is owned. Main thread only.
class LPaintSurfaceBridge {
 public:
  LPaintSurfaceBridge(appkit::View* surface, LPaintControl* control)
      : surface_(surface), control_(control) {}

  // The next frame change reaches the control even when the size stayed.
  void RequestRefresh() { forcedRefresh_ = true; }
  // The size in device pixels (frame x backing scale, rounded half up): when it changed, or a
  // refresh was asked for, it is stored in the control and the control's OnSize runs.
  void FrameChanged();
  // Paints the control for the dirty rectangle (the view's points) in device pixels.
  void Draw(gfx::Canvas& canvas, const gfx::Rect& dirtyRect);

 private:
  appkit::View* surface_;
  LPaintControl* control_;
  bool forcedRefresh_ = false;
};
