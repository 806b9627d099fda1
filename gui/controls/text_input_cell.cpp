/*
 * Places an input's text line within its bounds and fills the background behind it, keeping no
 * state of its own.
 */
#include "gui/controls/text_input_cell.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/text_field.h"
#include "platform/graphics/text_layout.h"

namespace {

constexpr double kSideInset = 5.0;

}  // namespace

gfx::Rect LCocoaTextInputImplCell::titleRectForBounds(const appkit::TextField& field,
                                                      const gfx::Rect& bounds) const {
  const std::string& text = field.StringValue();
  // An empty text measures no height; a line of the font keeps the editor a line high.
  const gfx::TextLayout layout(text.empty() ? std::string(" ") : text, field.EffectiveFont());
  const double textHeight = layout.Measure().height + 1;
  // In bounds 22 high a text measuring 15 gives a height of 16 and trunc(3.5) = 3, a whole-point
  // offset; a text taller than the bounds can give a negative one.
  const double top = std::trunc((bounds.Height() - textHeight) * 0.5 + 0.5);
  // Below 10 points of width the clamp gives 0 instead of a negative width.
  return gfx::Rect(bounds.X() + kSideInset, bounds.Y() + top,
                   std::max(0.0, bounds.Width() - 2 * kSideInset), textHeight);
}

void LCocoaTextInputImplCell::drawInteriorWithFrame(const appkit::TextField& field,
                                                    gfx::Canvas& canvas,
                                                    const gfx::Rect& frame) const {
  canvas.SetFillColor(field.BackgroundColor());
  canvas.FillRect(frame);
}
