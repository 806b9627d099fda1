#pragma once

#include "gui/paint/paint_control.h"

// The background of the small-icon toolbar's container: a vertical gradient from grey 160 to
// grey 170 over the whole control. Owned by its LToolBar; main thread only.
class LCustomToolBarSmallIconsBackgroundPainter : public LPaintControl {
 public:
  void Paint(LPaintContext& context) override;
};
