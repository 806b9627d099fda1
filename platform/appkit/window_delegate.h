#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace appkit {

class View;
class Window;

// What a window asks of and tells its delegate. Every operation has a default that lets the
// window behave as without a delegate. The window does not own its delegate; the delegate must
// clear itself from the window (SetDelegate(nullptr)) before it goes. Main thread.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;

  // The close button or PerformClose: false keeps the window open.
  virtual bool WindowShouldClose(Window&) { return true; }
  virtual void WindowWillClose(Window&) {}
  // A user resize proposes a frame size; the answer is the size used.
  virtual gfx::Size WindowWillResizeToSize(Window&, gfx::Size proposed) { return proposed; }
  virtual void WindowDidResize(Window&) {}
  // Zoom asks before it moves the window to `newFrame`.
  virtual bool WindowShouldZoomToFrame(Window&, const gfx::Rect& /*newFrame*/) { return true; }
  virtual void WindowWillMiniaturize(Window&) {}
  virtual void WindowDidDeminiaturize(Window&) {}
  virtual void WindowDidChangeOcclusionState(Window&) {}
  virtual void WindowWillEnterFullScreen(Window&) {}
  virtual void WindowDidEnterFullScreen(Window&) {}
  virtual void WindowWillExitFullScreen(Window&) {}
  virtual void WindowDidExitFullScreen(Window&) {}
  // The application's presentation options while the window is in full screen.
  virtual uint64_t WindowWillUseFullScreenPresentationOptions(Window&, uint64_t proposed) {
    return proposed;
  }
  // The text editor to use for an editable view; null leaves it to the window's default.
  virtual View* WindowWillReturnFieldEditor(Window&, View* /*client*/) { return nullptr; }
  virtual void WindowDidBecomeKey(Window&) {}
  virtual void WindowDidResignKey(Window&) {}
  virtual void WindowDidChangeBackingProperties(Window&, double /*oldScaleFactor*/) {}
  // The cancel action (Escape that nothing else took).
  virtual void Cancel(Window&) {}
};

}  // namespace appkit
