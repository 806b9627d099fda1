// LCocoaViewBase as dragging source and destination: drags begun from the view through its drag
// source, and drags over it handed to its drop target or drag-drop handler.

#include "gui/dragdrop/drag_source.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "platform/appkit/application.h"
#include "platform/appkit/pasteboard.h"

namespace {

appkit::DragOperation Answer(bool yes) {
  return yes ? appkit::kDragOperationCopy : appkit::kDragOperationNone;
}

}  // namespace

void LCocoaViewBase::setDragDropHandler(LDragDropHandler* handler) {
  dragDropHandler_ = handler;
  if (!handler)
    UnregisterDraggedTypes();
  else
    RegisterForDraggedTypes(
        {appkit::kPasteboardTypeFileUrl, appkit::kPasteboardTypePromisedFileUrl});
}

appkit::DragOperation LCocoaViewBase::SourceOperationMaskForDraggingContext(
    appkit::DraggingSession& /*session*/,
    appkit::DraggingContext /*context*/) {
  return dragSource_ ? appkit::kDragOperationCopy | appkit::kDragOperationMove
                     : appkit::kDragOperationNone;
}

void LCocoaViewBase::DraggingSessionEndedAtPoint(appkit::DraggingSession& session,
                                                 gfx::Point /*screenPoint*/,
                                                 appkit::DragOperation operation) {
  // Kept in a local, because the button-up below runs handler code that could change dragSource_;
  // the end of the drag must still reach the source it was read from.
  LDragSource* source = dragSource_;
  if (!source)
    return;
  // A session other than the one that ended is left alone, so the end of an older drag does not
  // clear a newer one.
  if (!source->Session() || source->Session() == &session)
    source->ClearSession();
  if (mouseDown_ && ActiveMouseHandler()) {
    // The drag took the release: the press it began with ends here.
    ClearDraggedView();
    // Cleared before the button-up, so the handler already finds the press over.
    mouseDown_ = false;
    mouseDragging_ = false;
    const appkit::Event* event = appkit::Application::Shared().CurrentEvent();
    // The handler gets a button-up only when the event now being handled is the left release. A
    // drag that ended in another way, such as by a key, resets the flags without one.
    if (event && event->Type() == appkit::EventType::kLeftMouseUp)
      ButtonUp(mouseHandler_, *event);
  }
  // Comes last, when the session is cleared and the press is finished.
  source->OnDragEnd(operation);
}

bool LCocoaViewBase::TargetTakes(const appkit::DraggingInfo& info) const {
  // The null test comes first, so callers may use dropTarget_ unchecked once this returned true.
  return dropTarget_ && (info.GetDraggingSource() || dropTarget_->Format() == kFlavorFiles);
}

appkit::DragOperation LCocoaViewBase::DraggingEntered(appkit::DraggingInfo& info) {
  // The target's answer is final: a drag it refuses is not offered to the drag-drop handler.
  if (TargetTakes(info))
    return Answer(dropTarget_->CheckDrag(info));
  return Answer(dragDropHandler_ != nullptr);
}

appkit::DragOperation LCocoaViewBase::DraggingUpdated(appkit::DraggingInfo& info) {
  if (!TargetTakes(info))
    return Answer(dragDropHandler_ != nullptr);
  // A drag the target refused on entering stays refused (its drop would hand over nothing).
  if (dropTarget_->AcceptedFlavor() == kFlavorNone)
    return appkit::kDragOperationNone;
  dropTarget_->OnDragOver(dropTarget_->GetDropPoint(info));
  return appkit::kDragOperationCopy;
}

void LCocoaViewBase::DraggingExited(appkit::DraggingInfo& info) {
  if (!TargetTakes(info))
    return;
  // The target hears of the leave before its state for this drag is reset.
  dropTarget_->OnDragLeave();
  dropTarget_->Reset();
}

void LCocoaViewBase::DraggingEnded(appkit::DraggingInfo& info) {
  // Resets the target at the end of the drag as well, so that nothing kept for this drag carries
  // over into the next one.
  if (TargetTakes(info))
    dropTarget_->Reset();
}

bool LCocoaViewBase::PrepareForDragOperation(appkit::DraggingInfo& info) {
  return dragDropHandler_ || TargetTakes(info);
}

bool LCocoaViewBase::PerformDragOperation(appkit::DraggingInfo& info) {
  // The target comes before the drag-drop handler, in the same order as on entering.
  if (TargetTakes(info))
    return dropTarget_->PerformDrop(info, this);
  if (!dragDropHandler_)
    return false;
  // The handler returns no verdict here, so its drop counts as performed.
  dragDropHandler_->OnDragDrop(info, this);
  return true;
}
