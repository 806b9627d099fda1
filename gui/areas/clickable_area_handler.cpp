#include "gui/areas/clickable_area_handler.h"

#include "gui/commands/command_delivery.h"
#include "gui/images/cursor_resource.h"
#include "gui/layout/control_geometry.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/main_thread.h"

namespace {

// The toolkit hides the pointer while typing; over an area it shows again.
void ShowCursorHiddenByToolkit() {
  if (!IsCursorHiddenByToolkit())
    return;
  appkit::Cursor::Unhide();
  SetCursorHiddenByToolkit(false);
}

}  // namespace

bool LClickableAreaHandler::ViewPoint(int32_t* x, int32_t* y) const {
  if (!window() || !window()->window)
    return true;
  const appkit::Event* event = HandledEvent();
  return event && EventLocationInView(*event, x, y);
}

const LTrackedArea* LClickableAreaHandler::AreaAt(int32_t x, int32_t y) const {
  for (auto area = areas_.rbegin(); area != areas_.rend(); ++area) {
    if (area->Contains(x, y))
      return &*area;
  }
  return nullptr;
}

void LClickableAreaHandler::OnLButtonDown(int32_t x, int32_t y) {
  if (!ViewPoint(&x, &y))
    return;
  if (const LTrackedArea* area = AreaAt(x, y))
    PostCommandToWindow(window(), area->clickCommand);
}

void LClickableAreaHandler::OnMouseMove(int32_t x, int32_t y) {
  if (!ViewPoint(&x, &y))
    return;
  const bool wasHovering = hovering_;
  hovering_ = false;
  // Only the newest area under the pointer counts, as for clicks, so that overlapping areas do
  // not take turns posting their hover commands on every move.
  if (const LTrackedArea* area = AreaAt(x, y)) {
    ShowCursorHiddenByToolkit();
    appkit::Cursor::PointingHand()->Set();
    hovering_ = true;
    if (area->controlId != lastHoveredId_) {
      if (area->hoverCommand != 0)
        PostCommandToWindow(window(), area->hoverCommand);
      lastHoveredId_ = area->controlId;
    }
    return;
  }
  if (wasHovering)
    RestoreArrow();
}

void LClickableAreaHandler::OnMouseLeave() {
  if (hovering_)
    RestoreArrow();
  hovering_ = false;
  lastHoveredId_ = -1;
}

void LClickableAreaHandler::RestoreArrow() {
  ShowCursorHiddenByToolkit();
  appkit::Cursor::Arrow()->Set();
}

// The window's side of the areas lives here with them.
void LMacWindow::TrackControlRect(int controlId, uint32_t clickCommand, uint32_t hoverCommand) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!clickableAreas_) {
    clickableAreas_ = std::make_unique<LClickableAreaHandler>();
    clickableAreas_->InstallMonitor(this);
  }
  LTrackedArea area{
      .controlId = controlId, .clickCommand = clickCommand, .hoverCommand = hoverCommand};
  GetControlRect(this, controlId, &area.x, &area.y, &area.width, &area.height);
  clickableAreas_->AddArea(area);
}
