#include "gui/views/mouse_handler.h"

#include <cmath>
#include <cstring>

#include "gui/views/view_base.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/clip_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"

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
  LCocoaViewBase* view = view_;
  view_ = nullptr;
  window_ = nullptr;
  if (view->mouseHandler() == this)
    view->setMouseHandler(nullptr);
}

namespace {

// The document view of a scroll view reports positions in the visible area: its scroll view.
const appkit::View* ConversionTarget(const appkit::View* view) {
  const appkit::View* clip = view->Superview();
  if (clip && std::strcmp(clip->ClassName(), "ClipView") == 0 &&
      static_cast<const appkit::ClipView*>(clip)->DocumentView() == view && clip->Superview()) {
    return clip->Superview();
  }
  return view;
}

}  // namespace

bool LMouseHandler::ConvertPoint(const appkit::Event& event, int32_t* x, int32_t* y) const {
  appkit::Window* viewWindow = view_ ? view_->GetWindow() : nullptr;
  if (!viewWindow)
    return false;
  gfx::Point point = event.LocationInWindow();
  appkit::Window* eventWindow = event.GetWindow();
  if (eventWindow != viewWindow) {
    if (eventWindow)
      point = eventWindow->ConvertPointToScreen(point);
    point = viewWindow->ConvertPointFromScreen(point);
  }
  const appkit::View* target = ConversionTarget(view_);
  gfx::Point local = target->ConvertPointFromView(point, nullptr);
  if (!target->IsFlipped())
    local.y = target->Bounds().MaxY() - local.y;
  const double scale = std::max(1.0, viewWindow->BackingScaleFactor());
  *x = static_cast<int32_t>(std::trunc(scale * local.x));
  *y = static_cast<int32_t>(std::trunc(scale * local.y));
  if (viewWindow->ContentView() == view_) {
    if (window_)
      *y += window_->GetToolbarHeight();
    if (*y < 0)
      return false;
  }
  return true;
}
