#pragma once

#include <cstdint>
#include <vector>

#include "gui/views/mouse_handler.h"

// One clickable area: a control's frame in device pixels of its window's view (y from the top,
// below the toolbar strip like the handler's positions), taken when the area was added.
struct LTrackedArea {
  int controlId = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  uint32_t clickCommand = 0;
  uint32_t hoverCommand = 0;  // 0: none

  bool Contains(int32_t px, int32_t py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// The mouse handler of a window's clickable areas (LMacWindow::TrackControlRect): over an area
// the pointer becomes a pointing hand, entering an area posts its hover command and a click posts
// its click command to the window. Where areas overlap, the one added last counts. Main thread
// only.
class LClickableAreaHandler : public LMouseHandler {
 public:
  // Adds an area in front of the earlier ones.
  void AddArea(const LTrackedArea& area) { areas_.push_back(area); }
  const std::vector<LTrackedArea>& Areas() const { return areas_; }

  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  // The pointer left the window: the arrow comes back, and entering an area again posts its hover
  // command again.
  void OnMouseLeave() override;

 private:
  // The point in pixels of the window's view: recomputed from the event for a window with its own
  // native window (a monitor gives desktop positions); false when it lies above the view.
  bool ViewPoint(int32_t* x, int32_t* y) const;
  // The newest area under the point, or null.
  const LTrackedArea* AreaAt(int32_t x, int32_t y) const;
  void RestoreArrow();

  std::vector<LTrackedArea> areas_;  // oldest first
  bool hovering_ = false;
  int lastHoveredId_ = -1;  // -1: none yet
};
