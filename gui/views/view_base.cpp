/*
 * Turns the platform's mouse, wheel and key events into calls on the view's handlers, or for keys
 * on its paint control. Button, drag and crossing events share mouseDown_, mouseDragging_,
 * mouseIn_ and the file-wide dragged view: a press sets the first flag, a drag after it the
 * second, and an uncaptured left release clears both and delivers a leave that was held back.
 * While a handler holds the mouse capture, drags and releases go to that handler instead of the
 * view's own. Key events go through HandleKeyDown and HandleKeyUp, whose result decides whether
 * the platform's handling follows.
 */
#include "gui/views/view_base.h"

#include <cmath>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/key_equivalents.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/paint_control_events.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/tracking_area.h"
#include "platform/appkit/window.h"

namespace {

// Shared by all views, so that one view can tell in EnteredOrExited that the drag belongs to
// another. Not owned; the destructor clears it when the dragged view goes away.
LCocoaViewBase* gDraggedView = nullptr;

// Entered and exited, moves, in the visible rectangle, also during drags, assumed inside.
constexpr uint32_t kTrackingOptions =
    appkit::kTrackingMouseEnteredAndExited | appkit::kTrackingMouseMoved |
    appkit::kTrackingActiveInActiveApp | appkit::kTrackingAssumeInside |
    appkit::kTrackingInVisibleRect | appkit::kTrackingEnabledDuringMouseDrag;

LMouseHandler* CapturingHandler() {
  return LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture();
}

// A left press or release with Control held is treated as one of the right button.
bool ControlHeld(const appkit::Event& event) {
  return (event.ModifierFlags() & appkit::kControlModifier) != 0;
}

}  // namespace

LCocoaViewBase::LCocoaViewBase(const gfx::Rect& frame, LMacWindow* llibWindow)
    : appkit::View(frame), llibWindow_(llibWindow) {
  SetFlipped(true);
  // ViewBaseOf looks up this association to tell a toolkit view from a plain one.
  SetAssociatedPointer(&kViewBaseKey, this);
}

LCocoaViewBase::~LCocoaViewBase() {
  if (mouseHandler_)
    mouseHandler_->Detach();
  // A key handler that names another view by now stays attached there; only the pointer to it is
  // dropped here.
  if (keyHandler_ && keyHandler_->view() == this)
    keyHandler_->Detach();
  mouseHandler_ = nullptr;
  keyHandler_ = nullptr;
  dragSource_ = nullptr;
  dropTarget_ = nullptr;
  dragDropHandler_ = nullptr;
  llibWindow_ = nullptr;
  if (gDraggedView == this)
    gDraggedView = nullptr;
  // The tracking area was made with this view as its owner, so it must not outlast the view.
  RemoveTrackingArea();
}

void LCocoaViewBase::GetLWindowText(char* buffer, size_t size) const {
  if (size != 0)
    buffer[0] = '\0';
}

LCocoaViewBase* LCocoaViewBase::draggedView() {
  return gDraggedView;
}

void LCocoaViewBase::ClearDraggedView() {
  gDraggedView = nullptr;
}

// A disabled view keeps its handler but answers null here, so its events are treated as if no
// handler were set.
LMouseHandler* LCocoaViewBase::ActiveMouseHandler() const {
  return mouseHandler_ && IsEnabled() ? mouseHandler_ : nullptr;
}

LKeyHandler* LCocoaViewBase::ActiveKeyHandler() const {
  return keyHandler_ && IsEnabled() ? keyHandler_ : nullptr;
}

void LCocoaViewBase::setKeyHandler(LKeyHandler* handler) {
  // A different handler is ignored without notice. To swap handlers, set null first; a caller can
  // compare keyHandler() to see whether its own was taken.
  if (handler && keyHandler_ && handler != keyHandler_)
    return;
  keyHandler_ = handler;
}

void LCocoaViewBase::setMouseHandler(LMouseHandler* handler) {
  APPKIT_CHECK_MAIN_THREAD();
  // Setting the same handler again must not rebuild the area or report a second enter.
  if (handler == mouseHandler_)
    return;
  mouseHandler_ = handler;
  RemoveTrackingArea();
  if (!handler)
    return;
  CreateTrackingArea();
  appkit::Window* window = GetWindow();
  if (!window)
    return;
  // The tracking area assumes the pointer is inside, so the platform sends no entry for a pointer
  // already over the view. The position is checked here and the entry reported by hand.
  const gfx::Point inWindow =
      window->ConvertPointFromScreen(appkit::Application::Shared().MouseLocation());
  if (Bounds().Contains(ConvertPointFromView(inWindow, nullptr)))
    EnteredOrExited(true, nullptr);
}

void LCocoaViewBase::CreateTrackingArea() {
  // Dropping the old area first keeps at most one installed, so a crossing is not reported twice.
  RemoveTrackingArea();
  trackingArea_ = std::make_shared<appkit::TrackingArea>(Bounds(), kTrackingOptions, this);
  AddTrackingArea(trackingArea_);
}

void LCocoaViewBase::RemoveTrackingArea() {
  if (!trackingArea_)
    return;
  // The call is qualified because this class's own RemoveTrackingArea, which takes no argument,
  // hides the inherited one.
  appkit::View::RemoveTrackingArea(trackingArea_.get());
  trackingArea_.reset();
}

void LCocoaViewBase::UpdateTrackingAreas() {
  if (mouseHandler_)
    CreateTrackingArea();
  else
    appkit::View::UpdateTrackingAreas();
}

bool LCocoaViewBase::AcceptsFirstResponder() {
  if (mouseHandler_ || keyHandler_)
    return true;
  const LMacWindow* owner = llibWindow_ ? llibWindow_->OwnerWindow() : nullptr;
  const LCocoaViewBase* ownerView = owner ? owner->GetView() : nullptr;
  const appkit::Application& app = appkit::Application::Shared();
  // The pop-up case: the owner's view must sit in the application's main window and have a key
  // handler, and this view's own window must not be the modal one.
  if (ownerView && ownerView->GetWindow() && ownerView->GetWindow() == app.MainWindow() &&
      GetWindow() != app.ModalWindow() && ownerView->keyHandler()) {
    return true;
  }
  return appkit::View::AcceptsFirstResponder();
}

// True only when the modal window is also the key window and is not this view's window; a modal
// window without the keys blocks nothing here.
bool LCocoaViewBase::ModalWindowElsewhere() const {
  const appkit::Application& app = appkit::Application::Shared();
  appkit::Window* modal = app.ModalWindow();
  return modal && modal == app.KeyWindow() && modal != GetWindow();
}

void LCocoaViewBase::ButtonUp(LMouseHandler* handler, const appkit::Event& event) {
  int32_t x = 0, y = 0;
  if (!handler->ConvertPoint(event, &x, &y))
    return;
  // The button is chosen by the state of Control at the release, not at the press.
  if (ControlHeld(event))
    handler->OnRButtonUp(x, y);
  else
    handler->OnLButtonUp(x, y);
}

void LCocoaViewBase::MouseDown(const appkit::Event& event) {
  LoseEditControlFocus(*this);
  // A new press ends whatever drag was still recorded.
  gDraggedView = nullptr;
  if (LMouseHandler* handler = ActiveMouseHandler()) {
    // Set before the point is converted, so the release is still matched to this press if the
    // conversion fails.
    mouseDown_ = true;
    int32_t x = 0, y = 0;
    if (handler->ConvertPoint(event, &x, &y)) {
      // Control is tested before the click count, so a double click with Control is a right
      // button-down. Only a count of exactly 2 is a double click; a third quick click arrives as a
      // plain button-down.
      if (ControlHeld(event))
        handler->OnRButtonDown(x, y);
      else if (event.ClickCount() == 2)
        handler->OnLButtonDblClk(x, y);
      else
        handler->OnLButtonDown(x, y);
    }
  }
  // Asked after the handler has run, so that a capture taken during its button-down already keeps
  // this press from the platform's handling.
  if (!CapturingHandler())
    appkit::View::MouseDown(event);
}

void LCocoaViewBase::RightMouseDown(const appkit::Event& event) {
  gDraggedView = nullptr;
  if (LMouseHandler* handler = ActiveMouseHandler()) {
    // One flag serves both buttons. Unlike the left press, this one goes on to the platform's
    // handling even during a capture.
    mouseDown_ = true;
    int32_t x = 0, y = 0;
    if (handler->ConvertPoint(event, &x, &y))
      handler->OnRButtonDown(x, y);
  }
  appkit::View::RightMouseDown(event);
}

void LCocoaViewBase::MouseUp(const appkit::Event& event) {
  // The capturing handler gets the release wherever the press was made; neither mouseDown_ nor the
  // enabled state is asked.
  if (LMouseHandler* capturing = CapturingHandler()) {
    gDraggedView = nullptr;
    mouseDown_ = false;
    ButtonUp(capturing, event);
    return;
  }
  LMouseHandler* handler = ActiveMouseHandler();
  // A release whose press did not reach this view is not reported to the handler.
  if (mouseDown_ && handler) {
    mouseDown_ = false;
    ButtonUp(handler, event);
    // The button-up call may have detached the handler, so mouseHandler_ is read again below
    // instead of using the local.
    if (mouseDragging_) {
      gDraggedView = nullptr;
      mouseDragging_ = false;
      // The leave held back while the drag went on.
      if (!mouseIn_ && mouseHandler_)
        mouseHandler_->OnMouseLeave();
    }
  }
  appkit::View::MouseUp(event);
}

void LCocoaViewBase::RightMouseUp(const appkit::Event& event) {
  int32_t x = 0, y = 0;
  if (LMouseHandler* capturing = CapturingHandler()) {
    mouseDown_ = false;
    if (capturing->ConvertPoint(event, &x, &y))
      capturing->OnRButtonUp(x, y);
    return;
  }
  LMouseHandler* handler = ActiveMouseHandler();
  if (mouseDown_ && handler) {
    mouseDown_ = false;
    if (handler->ConvertPoint(event, &x, &y))
      handler->OnRButtonUp(x, y);
  }
  appkit::View::RightMouseUp(event);
}

void LCocoaViewBase::MouseMoved(const appkit::Event& event) {
  if (!llibWindow_ || !llibWindow_->IsAlive())
    return;
  if (ModalWindowElsewhere()) {
    // Only a pop-up of the modal window goes on.
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    // The pop-up's owner must be the window that shows the modal content; other views drop the
    // move without the platform's handling.
    if (!llibWindow_->OwnerWindow() ||
        llibWindow_->OwnerWindow() != WindowOfView(modal->ContentView())) {
      return;
    }
  }
  if (LMouseHandler* handler = ActiveMouseHandler()) {
    int32_t x = 0, y = 0;
    if (handler->ConvertPoint(event, &x, &y))
      handler->OnMouseMove(x, y);
  }
  appkit::View::MouseMoved(event);
}

bool LCocoaViewBase::MouseDraggedCommon(const appkit::Event& event) {
  int32_t x = 0, y = 0;
  if (LMouseHandler* capturing = CapturingHandler()) {
    // During a capture the view that received the event becomes the dragged view, which need not
    // be the capturing one.
    gDraggedView = this;
    if (capturing->ConvertPoint(event, &x, &y))
      capturing->OnMouseMove(x, y);
    return true;
  }
  LMouseHandler* handler = ActiveMouseHandler();
  if (!mouseDown_ || !handler)
    return false;
  mouseDragging_ = true;
  gDraggedView = this;
  // A view without a drag source drags for its window's content view when that one has one.
  if (!dragSource_) {
    // Climbs past plain views and inner controls to the nearest superview that is its window's
    // content view. The climb ends there whether or not that view has a drag source.
    for (appkit::View* up = Superview(); up; up = up->Superview()) {
      LCocoaViewBase* base = ViewBaseOf(up);
      if (!base || !base->llibWindow() || base->llibWindow()->GetView() != base)
        continue;
      if (base->dragSource())
        gDraggedView = base;
      break;
    }
  }
  if (handler->ConvertPoint(event, &x, &y))
    handler->OnMouseMove(x, y);
  // The handler has had its move, but false still lets the platform's handling run.
  return false;
}

void LCocoaViewBase::MouseDragged(const appkit::Event& event) {
  if (!MouseDraggedCommon(event))
    appkit::View::MouseDragged(event);
}

void LCocoaViewBase::RightMouseDragged(const appkit::Event& event) {
  if (!MouseDraggedCommon(event))
    appkit::View::RightMouseDragged(event);
}

void LCocoaViewBase::EnteredOrExited(bool entered, const appkit::Event* event) {
  if (ModalWindowElsewhere())
    return;
  if (LMouseHandler* handler = ActiveMouseHandler()) {
    // Recorded before the tests below, so that it follows the pointer even when the call is
    // withheld. If the pointer leaves during a drag, this turns false and MouseUp sends the leave;
    // if it comes back before the release, it is true again and no leave is sent.
    mouseIn_ = entered;
    // While another view owns the drag, this one reports no crossing, and the platform's handling
    // is skipped too.
    if (gDraggedView && gDraggedView != this)
      return;
    if (entered)
      handler->OnMouseEnter();
    else if (!mouseDragging_)
      handler->OnMouseLeave();
  }
  if (!event)
    return;
  if (entered)
    appkit::View::MouseEntered(*event);
  else
    appkit::View::MouseExited(*event);
}

void LCocoaViewBase::MouseEntered(const appkit::Event& event) {
  EnteredOrExited(true, &event);
}

void LCocoaViewBase::MouseExited(const appkit::Event& event) {
  EnteredOrExited(false, &event);
}

void LCocoaViewBase::ScrollWheel(const appkit::Event& event) {
  LMouseHandler* handler = ActiveMouseHandler();
  int32_t x = 0, y = 0;
  if (handler && handler->ConvertPoint(event, &x, &y)) {
    // Rounded away from zero, so that the smallest precise movement still scrolls; a line of a
    // wheel is 8 pixels.
    auto steps = [&event](double delta) {
      // Narrowing to float first drops tiny excesses: 1.0000000001 becomes 1 and stays 1, where
      // ceil on the double would give 2.
      const float d = static_cast<float>(delta);
      const int32_t rounded = static_cast<int32_t>(d > 0 ? std::ceil(d) : std::floor(d));
      return event.HasPreciseScrollingDeltas() ? rounded : rounded * 8;
    };
    // Vertical movement wins: an event with both deltas scrolls only vertically.
    if (event.ScrollingDeltaY() != 0)
      handler->OnVScroll(x, y, steps(event.ScrollingDeltaY()));
    else if (event.ScrollingDeltaX() != 0)
      handler->OnHScroll(x, y, steps(event.ScrollingDeltaX()));
  }
  appkit::View::ScrollWheel(event);
}

bool LCocoaViewBase::HandleKeyDown(const appkit::Event& event) {
  if (IsPaintControlView()) {
    LPaintControlEvents* paintControl = PaintControl();
    if (!paintControl)
      return false;
    const LKey key = KeyOfEvent(event);
    // For a paint control the answer to a repeat is final; no OnChar follows it.
    if (event.IsARepeat())
      return paintControl->OnKeyRepeat(key);
    if (paintControl->OnKeyDown(key))
      return true;
    if (key.code & kKeyCommandBit)
      return false;
    const char32_t c = LKey::Normalize(key);
    // A character above 255, such as U+20AC, is not offered to the control and counts as not
    // taken.
    return c <= 255 && paintControl->OnChar(c);
  }
  LKeyHandler* handler = ActiveKeyHandler();
  if (!handler)
    return false;
  LKey& current = CurrentKey();
  // The shared current key is updated before the handler runs. The copy keeps this method on its
  // own key even if a nested event changes the shared one.
  current = KeyOfEvent(event);
  const LKey key = current;
  // An untaken repeat goes on to OnChar just like an untaken press.
  if (event.IsARepeat() ? handler->OnKeyRepeat(key) : handler->OnKeyDown(key))
    return true;
  // Command keys are left to the menus' key equivalents.
  if (key.code & kKeyCommandBit)
    return false;
  return handler->OnChar(LKey::Normalize(key));
}

bool LCocoaViewBase::HandleKeyUp(const appkit::Event& event) {
  if (IsPaintControlView()) {
    LPaintControlEvents* paintControl = PaintControl();
    return paintControl && paintControl->OnKeyUp(KeyOfEvent(event));
  }
  LKeyHandler* handler = ActiveKeyHandler();
  if (!handler)
    return false;
  LKey key = KeyOfEvent(event);
  // Any bit outside 16 to 23 means a key other than a bare modifier was released, so the shared
  // current key keeps only its modifiers.
  if (key.code & 0xFF00FFFF)
    CurrentKey().code &= kKeyModifierMask;
  // The handler gets the key without modifiers: A released with Shift held, 0x20041, arrives as
  // 0x41.
  key.code &= ~0x00FF0000u;
  return event.IsARepeat() ? handler->OnKeyRepeat(key) : handler->OnKeyUp(key);
}

void LCocoaViewBase::KeyDown(const appkit::Event& event) {
  if (!HandleKeyDown(event))
    appkit::View::KeyDown(event);
}

void LCocoaViewBase::KeyUp(const appkit::Event& event) {
  if (!HandleKeyUp(event))
    appkit::View::KeyUp(event);
}

void LCocoaViewBase::FlagsChanged(const appkit::Event& event) {
  LKeyHandler* handler = ActiveKeyHandler();
  if (!handler) {
    appkit::View::FlagsChanged(event);
    return;
  }
  LKey& current = CurrentKey();
  const uint32_t previous = current.code;
  const uint32_t held = KeyBitsFromEventFlags(event.ModifierFlags(), &current.capsLock);
  // The key part of the current key stays; only the modifier bits are replaced.
  current.code = (previous & ~kKeyModifierMask) | held;
  for (uint32_t bit : {kKeyCommandBit, kKeyShiftBit, kKeyOptionBit, kKeyControlBit}) {
    // The exclusive or marks the bits that changed, and only the first changed one in this order
    // is reported. Pressing Shift takes previous 0 to held 0x20000: Command is skipped and
    // OnKeyDown gets 0x20000. Releasing it reverses the two, and OnKeyUp gets the same code.
    if (((previous ^ held) & bit) == 0)
      continue;
    LKey key;
    key.code = bit;
    const bool consumed = (held & bit) ? handler->OnKeyDown(key) : handler->OnKeyUp(key);
    if (!consumed)
      appkit::View::FlagsChanged(event);
    return;
  }
  // Reached when none of the four modifiers changed.
  appkit::View::FlagsChanged(event);
}

LCocoaViewBase* ViewBaseOf(const appkit::View* view) {
  return view ? static_cast<LCocoaViewBase*>(view->AssociatedPointer(&kViewBaseKey)) : nullptr;
}
