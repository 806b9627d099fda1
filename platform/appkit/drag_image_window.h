#pragma once

#include <memory>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/window.h"

namespace appkit {

// The picture that follows the pointer during a drag: each dragged item's image at its dragging
// frame, kept where it was relative to the pointer when the drag began. A borderless window at
// pop-up level that is not opaque and lets the pointer through, so that what lies below still
// gets the drag (a window system back end shows it as a small override-redirect window with no
// input area). Made and closed by the dragging session; main thread.
class DragImageWindow : public Window {
 public:
  // The picture of the items whose frames are in `sourceView`'s coordinates, with the pointer at
  // `screenPoint`; null when no item has an image or the view is in no window.
  static std::shared_ptr<DragImageWindow> Make(const std::vector<DraggingItem>& items,
                                               const View& sourceView,
                                               gfx::Point screenPoint);

  DragImageWindow(const gfx::Rect& frame, gfx::Point screenPoint);
  const char* ClassName() const override { return "DragImageWindow"; }

  // Moves the picture with the pointer, now at the screen point.
  void FollowPointer(gfx::Point screenPoint);

 private:
  gfx::Point offset_;  // the frame's origin less the pointer
};

}  // namespace appkit
