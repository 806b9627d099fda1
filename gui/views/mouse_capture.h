#pragma once

#include <memory>

#include "platform/appkit/application.h"

namespace appkit {
class View;
}
class LMouseHandler;

// The one program-wide mouse capture. While a mouse handler holds it, an application-local event
// monitor sends every button, move and drag event of the application to the capturing view (and
// swallows it), swallows cursor updates and the entered/exited events of other views' tracking
// areas, and a global monitor sends a left press in another application to the view as a mouse
// down (under X11 that needs a pointer grab, which the capture holds as long as it lasts). The
// monitors hold the view weakly: a view destroyed while it holds the capture receives nothing
// and the capture is released. Main thread only.
class LCocoaMouseCaptureImpl {
 public:
  static LCocoaMouseCaptureImpl& sharedMouseCapture();

  // Releases a capture that is held, then gives it to `owner` and `view`; answers the handler
  // that held it before, or null.
  LMouseHandler* setCapture(LMouseHandler* owner, appkit::View* view);
  // The handler holding the capture, or null (also once its view is gone).
  LMouseHandler* getCapture() const;
  appkit::View* captureView() const;
  // Removes both monitors, forgets them and the handler. Harmless when nothing is held.
  void releaseCapture();

 private:
  LCocoaMouseCaptureImpl() = default;
  void InstallMonitors();
  // Whether the view that took the capture has been destroyed since.
  bool ViewGone() const { return hadView_ && view_.expired(); }

  LMouseHandler* pMouseHandler = nullptr;
  appkit::MonitorId lclEvMonitor = 0;
  appkit::MonitorId glbEvMonitor = 0;
  std::weak_ptr<appkit::View> view_;
  appkit::View* rawView_ = nullptr;  // for a view that no shared pointer owns
  bool hadView_ = false;
};
