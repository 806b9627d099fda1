#pragma once

#include "platform/graphics/geometry.h"

namespace gfx {
class Canvas;
}

// What draws a custom-drawn button: its owner paints the whole button in device pixels. The
// paint-context issue replaces the canvas with its paint context.
class LCoolButtonContainer {
 public:
  virtual ~LCoolButtonContainer() = default;
  // Paints the button with the id into `pixelRect` (device pixels, origin at the button's
  // top-left corner); the canvas is scaled so that one unit is one device pixel.
  virtual void PaintButton(gfx::Canvas& canvas, const gfx::Rect& pixelRect, int buttonId) = 0;
};
