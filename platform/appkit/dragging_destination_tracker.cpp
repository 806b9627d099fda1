/*
 * Turns pointer positions into enter, update, exit and drop calls on the view that takes the drag.
 * MoveTo looks up the destination and compares it with view_, a weak reference to the last one,
 * exiting the old before entering the new. The destination's latest answer stays in operation_ and
 * decides whether Drop performs anything or merely exits.
 */
#include "platform/appkit/dragging_destination_tracker.h"

#include <algorithm>
#include <string>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

// The view under the point, or its nearest ancestor, that takes drags of one of the types.
View* DestinationAt(Window& window, gfx::Point location, const std::vector<std::string>& types) {
  View* content = window.ContentView();
  View* view = content ? content->HitTest(location) : nullptr;
  for (; view; view = view->Superview()) {
    if (!view->AsDraggingDestination())
      continue;
    // One shared type is enough, whichever item carries it. A destination without a match does not
    // stop the search, so an ancestor can still take the drag.
    for (const std::string& type : view->RegisteredDraggedTypes())
      if (std::find(types.begin(), types.end(), type) != types.end())
        return view;
  }
  return nullptr;
}

std::vector<std::string> ItemTypes(const Pasteboard& pasteboard) {
  std::vector<std::string> types;
  for (const auto& item : pasteboard.PasteboardItems())
    for (std::string& type : item->Types())
      types.push_back(std::move(type));
  return types;
}

}  // namespace

std::vector<std::shared_ptr<PasteboardItem>> DraggingInfo::DraggingItems() const {
  return pasteboard_->PasteboardItems();
}

// Starts at 1 and counts up in a plain static without locking, so calls must stay on one thread.
int64_t NextDraggingSequenceNumber() {
  static int64_t next = 0;
  return ++next;
}

DraggingDestinationTracker::~DraggingDestinationTracker() {
  Exit();
}

DraggingInfo DraggingDestinationTracker::Info() const {
  return DraggingInfo(window_.lock().get(), location_, &pasteboard_, source_, mask_, sequence_);
}

DragOperation DraggingDestinationTracker::MoveTo(Window& window,
                                                 gfx::Point location,
                                                 DragOperation sourceMask) {
  APPKIT_CHECK_MAIN_THREAD();
  View* view = DestinationAt(window, location, ItemTypes(pasteboard_));
  std::shared_ptr<View> current = view_.lock();
  // Exit runs before window_, location_ and mask_ are overwritten, so the old destination is told
  // of the last place the drag had over it.
  if (current.get() != view)
    Exit();
  if (!view)
    return kDragOperationNone;
  // Keeps the view alive through the call below even if its handler removes it from the window.
  std::shared_ptr<View> hold = view->shared_from_this();
  window_ = window.weak_from_this();
  location_ = location;
  mask_ = sourceMask;
  DraggingInfo info = Info();
  const bool entering = current.get() != view;
  view_ = hold;
  const DragOperation answer = entering ? view->AsDraggingDestination()->DraggingEntered(info)
                                        : view->AsDraggingDestination()->DraggingUpdated(info);
  // Limits the answer to what the source allows: copy|move (17) against a copy-only mask (1) gives
  // 1, while move (16) gives 0, which Drop treats as refused.
  operation_ = answer & sourceMask;
  return operation_;
}

void DraggingDestinationTracker::Exit() {
  std::shared_ptr<View> view = view_.lock();
  // Cleared before DraggingExited, so a second Exit, from that handler or the destructor, finds
  // nothing to leave.
  view_.reset();
  if (!view)
    return;
  DraggingInfo info = Info();
  operation_ = kDragOperationNone;
  view->AsDraggingDestination()->DraggingExited(info);
}

DragOperation DraggingDestinationTracker::Drop() {
  APPKIT_CHECK_MAIN_THREAD();
  std::shared_ptr<View> view = view_.lock();
  if (!view)
    return kDragOperationNone;
  if (operation_ == kDragOperationNone) {
    Exit();
    return kDragOperationNone;
  }
  // The drop finishes with DraggingEnded; forgetting the view first keeps a later Exit from also
  // sending DraggingExited.
  view_.reset();
  DraggingDestination* destination = view->AsDraggingDestination();
  DraggingInfo info = Info();
  DragOperation performed = kDragOperationNone;
  if (destination->PrepareForDragOperation(info) && destination->PerformDragOperation(info))
    performed = operation_;
  operation_ = kDragOperationNone;
  destination->DraggingEnded(info);
  return performed;
}

}  // namespace appkit
