#pragma once

#include "gui/views/mouse_handler.h"

class LPaintControlEvents;

// Forwards a view's pointer events to its paint control. Moves reach the control only inside its
// area, unless this handler's view holds the mouse capture.
class LPaintControlMouseHandler : public LMouseHandler {
 public:
  explicit LPaintControlMouseHandler(LPaintControlEvents* paintControl)
      : paintControl_(paintControl) {}

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnPointerEvent(int32_t x, int32_t y) override;
  void OnVScroll(int32_t x, int32_t y, int32_t delta) override;
  void OnHScroll(int32_t x, int32_t y, int32_t delta) override;

 private:
  LPaintControlEvents* paintControl_;
};
