#pragma once

#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class TextField;
}

// The geometry and background of the single-line input: its text line (and the field editor
// over it) sits 5 points in from the sides and in the vertical middle, one line high. Main
// thread only.
class LCocoaTextInputImplCell {
 public:
  // The text's rectangle in `bounds` for the field's text (the font's line height when the text
  // is empty).
  gfx::Rect titleRectForBounds(const appkit::TextField& field, const gfx::Rect& bounds) const;
  // Fills the frame with the field's background colour; the field draws its text into the title
  // rectangle.
  void drawInteriorWithFrame(const appkit::TextField& field,
                             gfx::Canvas& canvas,
                             const gfx::Rect& frame) const;
};
