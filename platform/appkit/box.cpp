/*
 * Draws either a one-point separator line or an optional border with a title near the top left
 * corner. The setters only store a value and ask for a redraw; DrawRect reads them all when it
 * runs.
 */
#include "platform/appkit/box.h"

#include <cmath>

#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace appkit {

Box::Box(const gfx::Rect& frame)
    : View(frame), borderColor_(GetSystemColor(SystemColor::kControlShadow)) {
  // The title's point (10, 5) is measured from the top left corner, which needs flipped
  // coordinates.
  SetFlipped(true);
}

void Box::SetBoxType(BoxType type) {
  type_ = type;
  SetNeedsDisplay(true);
}

void Box::SetBorderType(BorderType border) {
  border_ = border;
  SetNeedsDisplay(true);
}

void Box::SetBorderColor(const gfx::Color& color) {
  borderColor_ = color;
  SetNeedsDisplay(true);
}

void Box::SetTitle(std::string title) {
  title_ = std::move(title);
  SetNeedsDisplay(true);
}

void Box::SetTitlePosition(TitlePosition position) {
  titlePosition_ = position;
  SetNeedsDisplay(true);
}

void Box::DrawTitleAt(gfx::Canvas& canvas, gfx::Point topLeft) const {
  if (title_.empty() || titlePosition_ == TitlePosition::kNoTitle)
    return;
  const gfx::TextLayout layout(title_, gfx::Font::BoldSystemFont(gfx::kSmallSystemFontSize));
  canvas.DrawText(layout, topLeft, GetSystemColor(SystemColor::kControlText));
}

void Box::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  const gfx::Rect b = Bounds();
  if (type_ == BoxType::kSeparator) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kControlShadow));
    // The longer side sets the direction, and a square counts as horizontal. Bounds of 200 by 5
    // give a line at y = floor(2.5) = 2, so it starts on a whole point.
    if (b.Width() >= b.Height())
      canvas.FillRect(gfx::Rect(0, std::floor(b.Height() / 2), b.Width(), 1));
    else
      canvas.FillRect(gfx::Rect(std::floor(b.Width() / 2), 0, 1, b.Height()));
    return;
  }
  if (border_ == BorderType::kLineBorder) {
    canvas.SetStrokeColor(borderColor_);
    canvas.SetLineWidth(1);
    // A one-point stroke reaches half a point to each side of its path, so the inset keeps it
    // within the bounds.
    canvas.StrokeRect(b.Inset(0.5, 0.5));
  }
  DrawTitleAt(canvas, gfx::Point{10, 5});
}

}  // namespace appkit
