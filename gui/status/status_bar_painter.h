#pragma once

#include "gui/fonts/gui_font.h"
#include "gui/paint/paint_control.h"

struct LStatusBar;

// Draws a status bar into its control (800) and turns the pointer over it into the bar's
// tooltips and part clicks.
class LStatusBarPainter : public LPaintControl {
 public:
  explicit LStatusBarPainter(LStatusBar* owner) : bar(owner) {}

  // The grey strip, a top line (the frame colour while the window is enabled) and each part's
  // image and text from the left.
  void Paint(LPaintContext& context) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  void OnLButtonDown(int32_t x, int32_t y) override;

  LStatusBar* bar;
  LGuiFont font;  // the system font
};
