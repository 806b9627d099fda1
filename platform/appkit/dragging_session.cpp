/*
 * Runs a drag from the mouse event that begins it to the final report to its source.
 * BeginDraggingSession stores the session in gCurrent, RouteEvent turns later button events into
 * MoveTo and DropAt, and End takes it out again. Each move goes to the tracker over this
 * application's windows and to gExternal elsewhere, with outside_ recording which side had the
 * drag last. Callbacks may end the drag and so release gCurrent, which is why
 * BeginDraggingSession, RouteEvent and End each hold their own reference.
 */
#include "platform/appkit/dragging_session.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/appkit/drag_image_window.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

std::shared_ptr<DraggingSession> gCurrent;
ExternalDragTarget* gExternal = nullptr;

// The frontmost of our windows that takes the pointer at the screen point.
Window* WindowAtScreenPoint(gfx::Point screenPoint) {
  // Takes the first match, so it relies on OrderedWindows listing front to back. The drag image
  // ignores mouse events and is passed over; otherwise it could hide the window under the pointer.
  for (Window* window : Application::Shared().OrderedWindows())
    if (!window->IgnoresMouseEvents() && window->Frame().Contains(screenPoint))
      return window;
  return nullptr;
}

}  // namespace

// Adds to the types already registered and skips duplicates: {a, b} followed by {b, c} leaves a,
// b, c.
void View::RegisterForDraggedTypes(const std::vector<std::string>& types) {
  for (const std::string& type : types)
    if (std::find(draggedTypes_.begin(), draggedTypes_.end(), type) == draggedTypes_.end())
      draggedTypes_.push_back(type);
}

std::shared_ptr<DraggingSession> View::BeginDraggingSession(std::vector<DraggingItem> items,
                                                            const Event& event,
                                                            DraggingSource* source) {
  APPKIT_CHECK_MAIN_THREAD();
  const EventType type = event.Type();
  const bool pressOrDrag =
      type == EventType::kLeftMouseDown || type == EventType::kRightMouseDown ||
      type == EventType::kOtherMouseDown || type == EventType::kLeftMouseDragged ||
      type == EventType::kRightMouseDragged || type == EventType::kOtherMouseDragged;
  // A drag still waiting for an external target's answer also occupies gCurrent, so no new one can
  // begin until it ends.
  if (gCurrent || items.empty() || !pressOrDrag)
    return nullptr;
  Window* window = event.GetWindow();
  const gfx::Point screenPoint =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  // Set before the source is called, so DraggingSession::Current() already answers inside
  // DraggingSessionWillBeginAtPoint.
  gCurrent =
      std::make_shared<DraggingSession>(std::move(items), shared_from_this(), source, screenPoint);
  std::shared_ptr<DraggingSession> session = gCurrent;
  if (source)
    source->DraggingSessionWillBeginAtPoint(*session, screenPoint);
  return session;
}

// tracker_ is built from pasteboard_ and sequence_, so both must stay declared before it in the
// class. The pasteboard is cleared before writing, which leaves only this drag's items on it.
DraggingSession::DraggingSession(std::vector<DraggingItem> items,
                                 std::shared_ptr<View> sourceView,
                                 DraggingSource* source,
                                 gfx::Point screenPoint)
    : items_(std::move(items)),
      sourceView_(sourceView),
      source_(source),
      pasteboard_(Pasteboard::WithName(kPasteboardNameDrag)),
      sequence_(NextDraggingSequenceNumber()),
      location_(screenPoint),
      tracker_(pasteboard_, source, sequence_) {
  (void)pasteboard_.ClearContents();
  std::vector<std::shared_ptr<PasteboardItem>> written;
  for (const DraggingItem& item : items_)
    written.push_back(item.item);
  pasteboard_.WriteObjects(written);
  if (sourceView) {
    image_ = DragImageWindow::Make(items_, *sourceView, screenPoint);
    if (image_)
      image_->OrderFront();
  }
}

DraggingSession::~DraggingSession() {
  CloseDragImage();
}

std::shared_ptr<Window> DraggingSession::DragImage() const {
  return image_;
}

// Reached from the release, from End and from the destructor; dropping the pointer makes the later
// calls do nothing.
void DraggingSession::CloseDragImage() {
  if (image_)
    image_->Close();
  image_.reset();
}

DraggingSession* DraggingSession::Current() {
  return gCurrent.get();
}

void DraggingSession::SetExternalTarget(ExternalDragTarget* target) {
  gExternal = target;
}

DragOperation DraggingSession::SourceOperationMask(DraggingContext context) {
  // source_ is a raw pointer taken to live as long as the source view, so once the view is gone it
  // is not touched and no operation is allowed.
  return source_ && !sourceView_.expired()
             ? source_->SourceOperationMaskForDraggingContext(*this, context)
             : kDragOperationNone;
}

bool DraggingSession::RouteEvent(const Event& event) {
  std::shared_ptr<DraggingSession> session = gCurrent;
  // After an external target has accepted the drop, mouse events go to the windows as usual, and a
  // press no longer ends the session.
  if (!session || session->dropping_)
    return false;
  const bool drag = event.Type() == EventType::kLeftMouseDragged ||
                    event.Type() == EventType::kRightMouseDragged ||
                    event.Type() == EventType::kOtherMouseDragged;
  const bool release = event.Type() == EventType::kLeftMouseUp ||
                       event.Type() == EventType::kRightMouseUp ||
                       event.Type() == EventType::kOtherMouseUp;
  const bool press = event.Type() == EventType::kLeftMouseDown ||
                     event.Type() == EventType::kRightMouseDown ||
                     event.Type() == EventType::kOtherMouseDown;
  if (press) {
    // The release went where we could not see it: that drag is over, the press is a new one.
    session->End(kDragOperationNone);
    return false;
  }
  if (!drag && !release)
    return false;
  Window* window = event.GetWindow();
  const gfx::Point screenPoint =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  if (drag)
    session->MoveTo(screenPoint);
  else
    session->DropAt(screenPoint);
  return true;
}

void DraggingSession::MoveTo(gfx::Point screenPoint) {
  location_ = screenPoint;
  if (image_)
    image_->FollowPointer(screenPoint);
  if (Window* window = WindowAtScreenPoint(screenPoint)) {
    // DragLeft is sent only on the step from outside to inside. A drag that has stayed over our
    // windows sends none, since outside_ starts false.
    if (outside_ && gExternal)
      gExternal->DragLeft(*this);
    outside_ = false;
    (void)tracker_.MoveTo(*window, window->ConvertPointFromScreen(screenPoint),
                          SourceOperationMask(DraggingContext::kWithinApplication));
  } else {
    // Does nothing when no destination is entered, so repeated moves outside send a single exit.
    tracker_.Exit();
    outside_ = true;
    if (gExternal)
      gExternal->DragMoved(*this, screenPoint);
  }
  if (source_ && !sourceView_.expired())
    source_->DraggingSessionMovedToPoint(*this, screenPoint);
}

void DraggingSession::DropAt(gfx::Point screenPoint) {
  // Moving first brings the destination, its answer and outside_ up to date for the release point,
  // which may differ from the last drag event's.
  MoveTo(screenPoint);
  CloseDragImage();
  if (!outside_) {
    End(tracker_.Drop());
    return;
  }
  // Set before the call because the target may call End from within it, and End must then not send
  // DragLeft for a drag that was dropped.
  dropping_ = true;
  if (!gExternal || !gExternal->DropAt(*this, screenPoint))
    End(kDragOperationNone);
}

void DraggingSession::End(DragOperation operation) {
  // Makes a second End harmless, such as a late answer for a session that is already over.
  if (gCurrent.get() != this)
    return;
  std::shared_ptr<DraggingSession> hold = gCurrent;
  // Cleared before any callback, so the source can begin another drag from
  // DraggingSessionEndedAtPoint. The reference above keeps this object alive until the function
  // returns.
  gCurrent.reset();
  CloseDragImage();
  // After a drop the tracker has already forgotten its view, so this exits a destination only when
  // the drag is given up over it.
  tracker_.Exit();
  if (outside_ && !dropping_ && gExternal)
    gExternal->DragLeft(*this);
  // The source lives as long as the view the drag began in.
  if (source_ && !sourceView_.expired())
    source_->DraggingSessionEndedAtPoint(*this, location_, operation);
}

}  // namespace appkit
