#pragma once

#include <cstdint>

#include "platform/appkit/application.h"

namespace appkit {
class Event;
class View;
}  // namespace appkit
class LCocoaViewBase;
class LMacWindow;

// The object through which a view delivers pointer events, in device pixels of the handler's view
// with y counted from the top. The base class's operations do nothing. Main thread only.
class LMouseHandler {
 public:
  LMouseHandler() = default;
  virtual ~LMouseHandler() { Detach(); }
  LMouseHandler(const LMouseHandler&) = delete;
  LMouseHandler& operator=(const LMouseHandler&) = delete;

  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual void OnLButtonDown(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnLButtonDblClk(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnLButtonUp(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnRButtonUp(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnRButtonDown(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnMouseMove(int32_t /*x*/, int32_t /*y*/) {}
  // A further pointer operation at a point that the view base itself never calls; whoever owns
  // the handler may call it for an event of its own, and a paint control's handler passes it on.
  virtual void OnPointerEvent(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnVScroll(int32_t /*x*/, int32_t /*y*/, int32_t /*delta*/) {}
  virtual void OnHScroll(int32_t /*x*/, int32_t /*y*/, int32_t /*delta*/) {}

  // Binds the handler to the view (and the view's window object) and makes it the view's mouse
  // handler.
  void Attach(LCocoaViewBase* view);
  // Binds the handler to the window and its view. A view marked with kMouseMonitorKey gets no
  // handler: a local event monitor of the application feeds the handler instead, with the
  // pointer's desktop position in device pixels, for the window's button, move, enter, exit and
  // wheel events (and a main window's for those of the key window). Without a view the handler
  // stays unbound.
  void InstallMonitor(LMacWindow* window);
  // A cursor-sized box {x, y, x + 11, y + 17} at the pointer: in device pixels of `view` (y from
  // its top), or in desktop pixels from the top-left without a view.
  static void GetMousePosition(int rect[4], const appkit::View* view);
  // Removes the event monitor, clears the view's mouse handler and forgets window and view.
  void Detach();
  // An event monitor that Detach removes (0 for none).
  void setEventMonitor(appkit::MonitorId monitor) { monitor_ = monitor; }

  LMacWindow* window() const { return window_; }
  LCocoaViewBase* view() const { return view_; }

  // The event's location in device pixels of the view (of its scroll view, for the document view
  // of one), y from the top: a click on the view's top-left pixel is (0, 0). For the content view
  // of a window the toolbar height is added; false when the result lies above the view then, or
  // when the handler has no view.
  [[nodiscard]] bool ConvertPoint(const appkit::Event& event, int32_t* x, int32_t* y) const;
  // The same conversion, as handlers fed by the monitor recompute view positions.
  [[nodiscard]] bool EventLocationInView(const appkit::Event& event, int32_t* x, int32_t* y) const {
    return ConvertPoint(event, x, y);
  }

 protected:
  // The event being handled: the one the monitor passes on, else the application's current event;
  // null between events.
  const appkit::Event* HandledEvent() const;

 private:
  // The monitor's dispatch of one event (it is always passed on unchanged).
  void DispatchMonitorEvent(const appkit::Event& event);

  LMacWindow* window_ = nullptr;
  LCocoaViewBase* view_ = nullptr;
  appkit::MonitorId monitor_ = 0;
  const appkit::Event* monitorEvent_ = nullptr;
};

// Marks the view so that InstallMonitor feeds its window's handler through an event monitor.
void SetMouseMonitorWanted(appkit::View& view, bool wanted);
