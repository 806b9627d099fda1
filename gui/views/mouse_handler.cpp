/*
 * Connects a mouse handler to a view in one of two ways and converts pointer positions to device
 * pixels. Attach(), or InstallMonitor() on an unmarked view, registers the handler with the view;
 * on a marked view InstallMonitor() adds a local event monitor, whose events are filtered by
 * window state and turned into the handler's virtual calls. Positions from the monitor are desktop
 * pixels, whereas ConvertPoint() gives view pixels. Both ways of binding begin with Detach(), so a
 * handler has at most one binding at a time.
 */
#include "gui/views/mouse_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/clip_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"

namespace {

// Buttons, moves, enter, exit and the wheel: what the handler's monitor watches.
constexpr appkit::EventMask kMonitoredEvents =
    appkit::kLeftMouseDownMask | appkit::kLeftMouseUpMask | appkit::kRightMouseDownMask |
    appkit::kRightMouseUpMask | appkit::kMouseMovedMask | appkit::kMouseEnteredMask |
    appkit::kMouseExitedMask | appkit::kScrollWheelMask;

// A point of the screen coordinates (y upwards) in device pixels of the desktop from its top-left
// corner, through the main screen; false when there is no main screen to scale by.
bool DesktopPixels(gfx::Point screenPoint, int32_t* x, int32_t* y) {
  const appkit::Screen* screen = appkit::Screen::Main();
  // A missing screen becomes scale 0, so the return below also guards the use of `screen` further
  // down; x and y are then left untouched. With scale 2 and a screen 1080 high, the point (100,
  // 980) gives (200, 200).
  const double scale = screen ? screen->BackingScaleFactor() : 0;
  if (scale == 0)
    return false;
  *x = static_cast<int32_t>(std::trunc(scale * screenPoint.x));
  *y = static_cast<int32_t>(std::trunc(scale * (screen->Frame().Height() - screenPoint.y)));
  return true;
}

// The document view of a scroll view reports positions in the visible area: its scroll view.
const appkit::View* ConversionTarget(const appkit::View* view) {
  // The class name is compared before the cast, and the clip view must hold exactly this view as
  // its document. Measuring in the scroll view keeps the scroll offset out of the result.
  const appkit::View* clip = view->Superview();
  if (clip && std::strcmp(clip->ClassName(), "ClipView") == 0 &&
      static_cast<const appkit::ClipView*>(clip)->DocumentView() == view && clip->Superview()) {
    return clip->Superview();
  }
  return view;
}

// A point of the view's window in the view's coordinates, y from its top.
gfx::Point PointInView(const appkit::View& view, gfx::Point windowPoint) {
  gfx::Point local = view.ConvertPointFromView(windowPoint, nullptr);
  // A flipped view already counts y from the top. Otherwise, with bounds from 0 to 100, a y of 70
  // becomes 30.
  if (!view.IsFlipped())
    local.y = view.Bounds().MaxY() - local.y;
  return local;
}

}  // namespace

void LMouseHandler::Attach(LCocoaViewBase* view) {
  Detach();
  if (!view)
    return;
  view_ = view;
  window_ = view->llibWindow();
  view->setMouseHandler(this);
}

void LMouseHandler::Detach() {
  if (monitor_ != 0) {
    appkit::Application::Shared().RemoveMonitor(monitor_);
    monitor_ = 0;
  }
  if (!view_)
    return;
  // The fields are cleared before the view is called, so a nested Detach() would find nothing left
  // to do.
  LCocoaViewBase* view = view_;
  view_ = nullptr;
  window_ = nullptr;
  // The view may have been given another handler since, and in monitor mode it was never given
  // this one; only its own registration is taken back.
  if (view->mouseHandler() == this)
    view->setMouseHandler(nullptr);
}

bool LMouseHandler::ConvertPoint(const appkit::Event& event, int32_t* x, int32_t* y) const {
  appkit::Window* viewWindow = view_ ? view_->GetWindow() : nullptr;
  if (!viewWindow)
    return false;
  gfx::Point point = event.LocationInWindow();
  appkit::Window* eventWindow = event.GetWindow();
  // Different windows share only screen coordinates, so the point goes through the screen. An
  // event without a window is taken to carry a screen location already.
  if (eventWindow != viewWindow) {
    if (eventWindow)
      point = eventWindow->ConvertPointToScreen(point);
    point = viewWindow->ConvertPointFromScreen(point);
  }
  const gfx::Point local = PointInView(*ConversionTarget(view_), point);
  // The scale is never taken below 1, so a window reporting 0 does not collapse every point to (0,
  // 0).
  const double scale = std::max(1.0, viewWindow->BackingScaleFactor());
  *x = static_cast<int32_t>(std::trunc(scale * local.x));
  *y = static_cast<int32_t>(std::trunc(scale * local.y));
  // With a toolbar height of 8, a y of -10 becomes -2 and is refused, while -5 becomes 3 and is
  // accepted. x and y have been written even when the answer is false.
  if (viewWindow->ContentView() == view_) {
    if (window_)
      *y += window_->GetToolbarHeight();
    if (*y < 0)
      return false;
  }
  return true;
}

void LMouseHandler::InstallMonitor(LMacWindow* window) {
  Detach();
  LCocoaWindowContentView* view = window ? window->GetView() : nullptr;
  if (!view)
    return;
  view_ = view;
  window_ = window;
  // The mark is read at this moment, so it has to be set before the handler is installed; changing
  // it later does not move a bound handler to the other mode.
  if (!view->AssociatedPointer(&kMouseMonitorKey)) {
    view->setMouseHandler(this);
    return;
  }
  monitor_ =
      appkit::Application::Shared().AddLocalMonitor(kMonitoredEvents, [this](appkit::Event& event) {
        // A handler that runs a nested event loop can bring a second event in here. Restoring the
        // outer one keeps HandledEvent() right for the rest of the first call.
        const appkit::Event* outer = monitorEvent_;
        monitorEvent_ = &event;
        DispatchMonitorEvent(event);
        monitorEvent_ = outer;
        return true;
      });
}

void LMouseHandler::DispatchMonitorEvent(const appkit::Event& event) {
  LCocoaWindowContentView* own = window_ ? window_->GetView() : nullptr;
  appkit::Window* native = own ? own->GetWindow() : nullptr;
  if (!native)
    return;
  appkit::Application& app = appkit::Application::Shared();
  appkit::Window* eventWindow = event.GetWindow();
  const bool ownEvent = eventWindow == native;
  // Another window's events reach the main window's handler while that window is key and not
  // modal.
  if (!ownEvent && !(native == app.MainWindow() && eventWindow &&
                     eventWindow != app.ModalWindow() && eventWindow == app.KeyWindow()))
    return;
  // Events of the own window count only while it is key; those of another window were already
  // required above to come from the key window.
  if (!LMacWindow::IsViewEnabled(own) || (ownEvent && !native->IsKeyWindow()))
    return;
  if (!window_->IsAlive())
    return;
  // Where the pointer was when the event happened, on the desktop.
  const gfx::Point screenPoint = eventWindow
                                     ? eventWindow->ConvertPointToScreen(event.LocationInWindow())
                                     : app.MouseLocation();
  int32_t x = 0, y = 0;
  if (!DesktopPixels(screenPoint, &x, &y))
    return;
  // A line of a classic wheel is 8 pixels; precise deltas are pixels already.
  auto steps = [&event](double delta) {
    // Rounding comes before the factor of 8, so a classic delta of 0.6 becomes 1 and then 8, not
    // 5. Halves round away from zero: a precise 2.5 gives 3.
    const int32_t rounded = static_cast<int32_t>(std::lround(delta));
    return event.HasPreciseScrollingDeltas() ? rounded : rounded * 8;
  };
  switch (event.Type()) {
    // The click count is not looked at, so the second press of a double click also arrives as a
    // plain button-down.
    case appkit::EventType::kLeftMouseDown:
      OnLButtonDown(x, y);
      break;
    case appkit::EventType::kLeftMouseUp:
      OnLButtonUp(x, y);
      break;
    case appkit::EventType::kRightMouseDown:
      OnRButtonDown(x, y);
      break;
    case appkit::EventType::kRightMouseUp:
      OnRButtonUp(x, y);
      break;
    case appkit::EventType::kMouseMoved:
      OnMouseMove(x, y);
      break;
    case appkit::EventType::kMouseEntered:
      OnMouseEnter();
      break;
    case appkit::EventType::kMouseExited:
      OnMouseLeave();
      break;
    case appkit::EventType::kScrollWheel:
      // One event makes one call at most: when both deltas are set the horizontal one is dropped.
      if (event.ScrollingDeltaY() != 0)
        OnVScroll(x, y, steps(event.ScrollingDeltaY()));
      else if (event.ScrollingDeltaX() != 0)
        OnHScroll(x, y, steps(event.ScrollingDeltaX()));
      break;
    default:
      break;
  }
}

const appkit::Event* LMouseHandler::HandledEvent() const {
  return monitorEvent_ ? monitorEvent_ : appkit::Application::Shared().CurrentEvent();
}

void LMouseHandler::GetMousePosition(int rect[4], const appkit::View* view) {
  int32_t x = 0, y = 0;
  // A view that is in no window is treated like no view and gets desktop pixels. If those cannot
  // be computed either, the box starts at (0, 0), so `rect` is filled in every case.
  if (const appkit::Window* native = view ? view->GetWindow() : nullptr) {
    const gfx::Point local = PointInView(*view, native->MouseLocationOutsideOfEventStream());
    const double scale = native->BackingScaleFactor();
    x = static_cast<int32_t>(std::trunc(scale * local.x));
    y = static_cast<int32_t>(std::trunc(scale * local.y));
  } else if (!DesktopPixels(appkit::Application::Shared().MouseLocation(), &x, &y)) {
    x = y = 0;
  }
  rect[0] = x;
  rect[1] = y;
  rect[2] = x + 11;
  rect[3] = y + 17;
}

void SetMouseMonitorWanted(appkit::View& view, bool wanted) {
  // The view's own address serves as a non-null marker; InstallMonitor() tests only whether
  // something is stored under the key.
  view.SetAssociatedPointer(&kMouseMonitorKey, wanted ? &view : nullptr);
}
