/*
 * Routes the application's mouse events to one view while a handler holds the capture.
 * setCapture() records the handler and view and installs two event monitors, whose callbacks hand
 * an event to the view or decide whether it goes on to its normal target; releaseCapture() undoes
 * all of it. Both callbacks first ask whether the view still exists, so a capture whose view died
 * is cleaned up by the next event a monitor sees, while getCapture() answers null at once.
 */
#include "gui/views/mouse_capture.h"

#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/tracking_area.h"
#include "platform/appkit/view.h"

namespace {

// Buttons, moves and drags of the left and right buttons, entered, exited and cursor update.
constexpr appkit::EventMask kCapturedEvents =
    appkit::kLeftMouseDownMask | appkit::kLeftMouseUpMask | appkit::kRightMouseDownMask |
    appkit::kRightMouseUpMask | appkit::kMouseMovedMask | appkit::kLeftMouseDraggedMask |
    appkit::kRightMouseDraggedMask | appkit::kMouseEnteredMask | appkit::kMouseExitedMask |
    appkit::kCursorUpdateMask;
// Bits 1 to 9 (0x3FE) are the nine button, move, drag, entered and exited events and bit 17
// (0x20000) is the cursor update, so a change to the list above fails to build until this value
// follows.
static_assert(kCapturedEvents == 0x203FE);

// Sends a captured event to the view; false when the event is not one the view takes.
bool SendToView(appkit::View& view, const appkit::Event& event) {
  switch (event.Type()) {
    case appkit::EventType::kLeftMouseDown:
      view.MouseDown(event);
      return true;
    case appkit::EventType::kLeftMouseUp:
      view.MouseUp(event);
      return true;
    case appkit::EventType::kRightMouseDown:
      view.RightMouseDown(event);
      return true;
    case appkit::EventType::kRightMouseUp:
      view.RightMouseUp(event);
      return true;
    case appkit::EventType::kMouseMoved:
      view.MouseMoved(event);
      return true;
    case appkit::EventType::kLeftMouseDragged:
      view.MouseDragged(event);
      return true;
    case appkit::EventType::kRightMouseDragged:
      view.RightMouseDragged(event);
      return true;
    default:
      return false;
  }
}

}  // namespace

LCocoaMouseCaptureImpl& LCocoaMouseCaptureImpl::sharedMouseCapture() {
  // Allocated once and not deleted, so the object stays usable while other statics are destroyed
  // at exit.
  static LCocoaMouseCaptureImpl* capture = new LCocoaMouseCaptureImpl();
  return *capture;
}

LMouseHandler* LCocoaMouseCaptureImpl::getCapture() const {
  return ViewGone() ? nullptr : pMouseHandler;
}

appkit::View* LCocoaMouseCaptureImpl::captureView() const {
  if (!pMouseHandler || ViewGone())
    return nullptr;
  return rawView_;
}

LMouseHandler* LCocoaMouseCaptureImpl::setCapture(LMouseHandler* owner, appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  // Must be read before releaseCapture() clears the handler. The next test looks at the field and
  // not at `previous`, which is null for a capture whose view is gone even though its monitors may
  // still be installed.
  LMouseHandler* previous = getCapture();
  if (pMouseHandler)
    releaseCapture();
  if (!owner)
    return previous;
  pMouseHandler = owner;
  rawView_ = view;
  view_ = view ? view->weak_from_this() : std::weak_ptr<appkit::View>();
  // A view that no shared pointer owns gives an empty weak pointer, so hadView_ stays false and
  // ViewGone() cannot notice its destruction; such a view must outlive the capture.
  hadView_ = !view_.expired();
  // Without a view the handler still holds the capture, but no events are redirected.
  if (view)
    InstallMonitors();
  return previous;
}

void LCocoaMouseCaptureImpl::InstallMonitors() {
  appkit::Application& app = appkit::Application::Shared();
  if (lclEvMonitor == 0) {
    lclEvMonitor = app.AddLocalMonitor(kCapturedEvents, [this](appkit::Event& event) {
      if (ViewGone()) {
        releaseCapture();
        // True lets the event travel on to its usual target; false swallows it.
        return true;
      }
      // Keeps a shared view alive through the call below, since its handler may drop the last
      // other reference.
      std::shared_ptr<appkit::View> hold =
          hadView_ ? view_.lock() : std::shared_ptr<appkit::View>();
      appkit::View* view = rawView_;
      if (SendToView(*view, event))
        return false;
      switch (event.Type()) {
        case appkit::EventType::kMouseEntered:
        case appkit::EventType::kMouseExited:
          // Only the capturing view's own tracking areas see the pointer come and go.
          return event.GetTrackingArea() && event.GetTrackingArea()->Owner() == view;
        case appkit::EventType::kCursorUpdate:
          return false;  // the cursor stays as the captured control set it
        default:
          return true;
      }
    });
  }
  if (glbEvMonitor == 0) {
    glbEvMonitor = app.AddGlobalMonitor(appkit::kLeftMouseDownMask, [this](const appkit::Event& e) {
      if (ViewGone()) {
        releaseCapture();
        return;
      }
      std::shared_ptr<appkit::View> hold =
          hadView_ ? view_.lock() : std::shared_ptr<appkit::View>();
      rawView_->MouseDown(e);
    });
    // A window system shows other applications' presses to us only while we grab the pointer.
    appkit::GrabPointerForGlobalEvents(rawView_->GetWindow());
  }
}

void LCocoaMouseCaptureImpl::releaseCapture() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Application& app = appkit::Application::Shared();
  if (lclEvMonitor != 0)
    app.RemoveMonitor(lclEvMonitor);
  if (glbEvMonitor != 0) {
    app.RemoveMonitor(glbEvMonitor);
    appkit::GrabPointerForGlobalEvents(nullptr);
  }
  // Zero is what InstallMonitors() takes as "not installed", so the next capture adds fresh
  // monitors.
  lclEvMonitor = 0;
  glbEvMonitor = 0;
  pMouseHandler = nullptr;
  view_.reset();
  rawView_ = nullptr;
  hadView_ = false;
}
