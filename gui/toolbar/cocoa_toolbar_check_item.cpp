/*
 * Shows a checked toolbar item by painting behind its content. The button's state is read at every
 * draw, so whoever changes it must also request a redraw of this view.
 */
#include "gui/toolbar/cocoa_toolbar_check_item.h"

#include "platform/appkit/button.h"
#include "platform/graphics/canvas.h"

void LCocoaToolbarCheckItem::setBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  SetNeedsDisplay(true);
}

void LCocoaToolbarCheckItem::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  for (const auto& subview : Subviews()) {
    appkit::Control* control = subview->AsControl();
    appkit::Button* button = control ? control->AsButton() : nullptr;
    if (!button)
      continue;
    if (button->State() == appkit::kOnState) {
      canvas.SetFillColor(backgroundColor_);
      canvas.FillRect(Bounds());
    }
    // Buttons after the first have no say.
    break;
  }
  appkit::View::DrawRect(canvas, dirtyRect);
}
