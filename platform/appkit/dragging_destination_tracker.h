#pragma once

#include <cstdint>
#include <memory>

#include "platform/appkit/dragging.h"

namespace appkit {

// Follows one drag over our windows and talks to the destinations under it: the destination is
// the deepest view under the pointer, or its nearest ancestor, that registered for a type one of
// the dragged items carries. Moving onto a destination enters it, moving on it updates it,
// leaving it (or the windows) exits it; a drop prepares and performs on the destination when its
// last answer allowed an operation, and ends it. Used by our dragging sessions and by the window
// system back end for drags from other applications. Main thread.
class DraggingDestinationTracker {
 public:
  // `source` is null for drags from other applications.
  DraggingDestinationTracker(Pasteboard& pasteboard, DraggingSource* source, int64_t sequence)
      : pasteboard_(pasteboard), source_(source), sequence_(sequence) {}
  ~DraggingDestinationTracker();
  DraggingDestinationTracker(const DraggingDestinationTracker&) = delete;
  DraggingDestinationTracker& operator=(const DraggingDestinationTracker&) = delete;

  // The drag is over `window` at `location` (base coordinates) with the source's allowed
  // operations: the operation the destination there would perform (none without one).
  DragOperation MoveTo(Window& window, gfx::Point location, DragOperation sourceMask);
  // The drag left our windows (or was given up).
  void Exit();
  // Drops at the last place: the operation performed, none when refused.
  DragOperation Drop();
  // The view that the drag is over, when it takes drags (tests).
  View* CurrentDestination() const { return view_.lock().get(); }

 private:
  DraggingInfo Info() const;

  Pasteboard& pasteboard_;
  DraggingSource* source_;
  int64_t sequence_;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  gfx::Point location_;
  DragOperation mask_ = kDragOperationNone;
  DragOperation operation_ = kDragOperationNone;
};

// A new identity for a drag (DraggingInfo::DraggingSequenceNumber).
int64_t NextDraggingSequenceNumber();

}  // namespace appkit
