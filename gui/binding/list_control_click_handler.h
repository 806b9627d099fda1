#pragma once

#include <cstdint>

#include "platform/appkit/application.h"

namespace appkit {
class View;
}
class LWindow;

// Watches clicks on a list-type control (the scroll view around a list, outline or tree) and
// posts its commands to the window: a right press posts the right-click command; a left press
// posts the click command on the first press and the double-click command on the second (list
// views report their own clicks, header clicks give none). The clicks still reach the list.
// Owned by whoever made it; Invalidate (or destruction) removes the watch. Main thread only.
class LCocoaListControlClickHandler {
 public:
  // Finds the control by id in the window's view; a scroll view control gets the watch.
  LCocoaListControlClickHandler(uint32_t controlId, LWindow* window);
  ~LCocoaListControlClickHandler();
  LCocoaListControlClickHandler(const LCocoaListControlClickHandler&) = delete;
  LCocoaListControlClickHandler& operator=(const LCocoaListControlClickHandler&) = delete;

  void Invalidate();
  bool IsWatching() const { return monitor_ != 0; }

  uint32_t clickCommand = 0;
  uint32_t doubleClickCommand = 0;
  uint32_t rightClickCommand = 0;

 private:
  void CreateEventMonitor();
  void Watch(const appkit::Event& event);

  appkit::View* control_ = nullptr;  // not owned
  LWindow* window_ = nullptr;
  appkit::MonitorId monitor_ = 0;
};
