/*
 * Hands each pointer call on to the paint control with its arguments unchanged, and filters just
 * the moves. The control is a plain pointer used without a null check, so it must exist and stay
 * alive for as long as events can arrive.
 */
#include "gui/views/paint_control_mouse_handler.h"

#include "gui/views/mouse_capture.h"
#include "gui/views/paint_control_events.h"
#include "gui/views/view_base.h"

void LPaintControlMouseHandler::OnMouseEnter() {
  paintControl_->OnMouseEnter();
}
void LPaintControlMouseHandler::OnMouseLeave() {
  paintControl_->OnMouseLeave();
}
void LPaintControlMouseHandler::OnLButtonDown(int32_t x, int32_t y) {
  paintControl_->OnLButtonDown(x, y);
}
void LPaintControlMouseHandler::OnLButtonDblClk(int32_t x, int32_t y) {
  paintControl_->OnLButtonDblClk(x, y);
}
void LPaintControlMouseHandler::OnLButtonUp(int32_t x, int32_t y) {
  paintControl_->OnLButtonUp(x, y);
}
void LPaintControlMouseHandler::OnRButtonUp(int32_t x, int32_t y) {
  paintControl_->OnRButtonUp(x, y);
}
void LPaintControlMouseHandler::OnRButtonDown(int32_t x, int32_t y) {
  paintControl_->OnRButtonDown(x, y);
}
void LPaintControlMouseHandler::OnPointerEvent(int32_t x, int32_t y) {
  paintControl_->OnPointerEvent(x, y);
}
void LPaintControlMouseHandler::OnVScroll(int32_t x, int32_t y, int32_t delta) {
  paintControl_->OnVScroll(x, y, delta);
}
void LPaintControlMouseHandler::OnHScroll(int32_t x, int32_t y, int32_t delta) {
  paintControl_->OnHScroll(x, y, delta);
}

void LPaintControlMouseHandler::OnMouseMove(int32_t x, int32_t y) {
  // The test on view() keeps a detached handler from matching a capture that has no view.
  const bool captured =
      view() && LCocoaMouseCaptureImpl::sharedMouseCapture().captureView() == view();
  // The right and bottom edges count as outside: a control 10 wide takes x from 0 to 9.
  const bool inside = x >= 0 && y >= 0 && x < paintControl_->Width() && y < paintControl_->Height();
  if (captured || inside)
    paintControl_->OnMouseMove(x, y);
}
