#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "platform/appkit/screen.h"
#include "platform/graphics/geometry.h"
#include "platform/x11/x11_connection.h"

namespace appkit {

// The screens of the X server as the model's screen list: one per active RandR output, the
// primary output first, the others by position; an output that shows the same area as an earlier
// one is listed as its mirror. RandR knows no backing scale: TARVEL_SCALE=2 makes every screen
// scale 2 (desktop pixels are then twice the points), anything else scale 1. The visible frame is
// the window manager's work area where one is published. Follows RandR and work-area changes.
// Also converts between root-window pixels and screen points. Owned by the back end; main thread.
class X11Screens {
 public:
  explicit X11Screens(X11Connection& connection);
  ~X11Screens();
  X11Screens(const X11Screens&) = delete;
  X11Screens& operator=(const X11Screens&) = delete;

  // Reads the screens and hands them to the model.
  void Start();
  double Scale() const { return scale_; }

  // Screen points (global, y up) <-> root-window pixels (y down).
  gfx::Rect RootPixelsFromScreenRect(const gfx::Rect& points) const;
  gfx::Rect ScreenRectFromRootPixels(const gfx::Rect& pixels) const;
  gfx::Point ScreenPointFromRootPixels(gfx::Point pixels) const;

 private:
  bool HandleEvent(XEvent& event);
  void ScheduleRefresh();
  void Refresh();
  std::vector<gfx::Rect> ReadOutputs();
  gfx::Rect ReadWorkArea();

  X11Connection& connection_;
  X11Connection::HandlerId handler_ = 0;
  double scale_ = 1;
  gfx::Point primaryOrigin_;  // the primary output's top-left corner in root pixels
  std::vector<gfx::Rect> outputs_;
  gfx::Rect workArea_;
  bool refreshPosted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace appkit
