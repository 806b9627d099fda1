#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/dragging_destination_tracker.h"
#include "platform/appkit/event.h"

namespace appkit {

class DragImageWindow;

// The window system's side of drags that leave our windows: other applications' drop targets
// (the X11 back end's XDND). Installed once by the back end; headless there is none and a drag
// outside our windows goes nowhere. Main thread.
class ExternalDragTarget {
 public:
  virtual ~ExternalDragTarget() = default;
  // The drag is at a screen point outside our windows.
  virtual void DragMoved(DraggingSession& session, gfx::Point screenPoint) = 0;
  // The drag came back over our windows or was given up: the target it was over is left.
  virtual void DragLeft(DraggingSession& session) = 0;
  // Released at a screen point outside our windows. True when a target there takes the drop:
  // it ends the session (DraggingSession::End) once that target has answered.
  virtual bool DropAt(DraggingSession& session, gfx::Point screenPoint) = 0;
};

// One drag begun by View::BeginDraggingSession: the dragged items on the drag pasteboard, the
// source with its allowed operations, and the pointer as the button drags it. While it runs, the
// application hands it the drags and the release of the button (RouteEvent) instead of the
// windows: over our windows the destinations are told through a DraggingDestinationTracker,
// elsewhere the external target. It ends on the release (at once, or once another application's
// target has answered) and tells the source the operation performed. The items' images follow the
// pointer in a DragImageWindow until the release. One at a time; main thread.
class DraggingSession {
 public:
  DraggingSession(std::vector<DraggingItem> items,
                  std::shared_ptr<View> sourceView,
                  DraggingSource* source,
                  gfx::Point screenPoint);
  ~DraggingSession();
  DraggingSession(const DraggingSession&) = delete;
  DraggingSession& operator=(const DraggingSession&) = delete;

  // The running drag; null when none.
  static DraggingSession* Current();
  static void SetExternalTarget(ExternalDragTarget* target);
  // Called for every event the application dispatches: true when the running drag took it (its
  // drags and the release). A press ends a drag whose release never came, as refused.
  static bool RouteEvent(const Event& event);

  DraggingSource* Source() const { return source_; }
  View* SourceView() const { return sourceView_.lock().get(); }
  Pasteboard& DraggingPasteboard() const { return pasteboard_; }
  const std::vector<DraggingItem>& Items() const { return items_; }
  int64_t DraggingSequenceNumber() const { return sequence_; }
  // Where the pointer was last, in screen coordinates.
  gfx::Point ScreenLocation() const { return location_; }
  DragOperation SourceOperationMask(DraggingContext context);
  // Released over another application's window, waiting for its answer.
  bool IsDropping() const { return dropping_; }
  // The view of ours that the drag is over, when it takes drags.
  View* CurrentDestination() const { return tracker_.CurrentDestination(); }
  // The window showing the items' images until the release; null when none has an image.
  std::shared_ptr<Window> DragImage() const;

  // Ends the drag with the operation performed: the source learns it and the session goes.
  void End(DragOperation operation);

 private:
  friend class View;
  void MoveTo(gfx::Point screenPoint);
  void DropAt(gfx::Point screenPoint);
  void CloseDragImage();

  std::vector<DraggingItem> items_;
  std::weak_ptr<View> sourceView_;
  DraggingSource* source_;
  Pasteboard& pasteboard_;
  int64_t sequence_;
  gfx::Point location_;
  DraggingDestinationTracker tracker_;
  std::shared_ptr<DragImageWindow> image_;
  bool outside_ = false;  // over another application's window
  bool dropping_ = false;
};

}  // namespace appkit
