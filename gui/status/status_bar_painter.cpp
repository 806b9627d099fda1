/*
 * Paints the status strip from the part records of its bar and forwards pointer events to that
 * bar. Paint fills the dirty area, adds the top line and then walks the parts from the left,
 * adding up their widths. The pointer methods pass on x alone, since a part spans the strip's
 * whole height. No part data is kept here, so a changed record shows at the next repaint.
 */
#include "gui/status/status_bar_painter.h"

#include <cmath>

#include "gui/paint/paint_context.h"
#include "gui/status/status_bar.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/view.h"

namespace {

constexpr LGuiColorAlpha kStripGrey = LGuiColorAlpha::FromBytes(200, 200, 200);

// A system colour as an opaque paint colour.
LGuiColorAlpha OpaqueSystemColour(appkit::SystemColor which) {
  const gfx::Color c = appkit::GetSystemColor(which);
  // Rounds to the nearest byte, so 0.5 becomes 128 rather than 127.
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  return LGuiColorAlpha::FromBytes(byte(c.red), byte(c.green), byte(c.blue));
}

}  // namespace

void LStatusBarPainter::Paint(LPaintContext& context) {
  LMacWindow* window = GetWindow();
  appkit::View* strip = GetBoundView();
  const bool active = !strip || !window || LMacWindow::IsViewEnabled(window->GetView());
  const gfx::Rect& dirty = context.rect;
  // Parts are laid out from the left: a partial repaint redraws the whole strip.
  if (dirty.X() != 0)
    Invalidate();
  if (!strip || !strip->GetWindow() || strip->IsHiddenOrHasHiddenAncestor() || !bar || !window)
    return;
  const int left = static_cast<int>(dirty.X());
  const int right = static_cast<int>(dirty.MaxX());
  context.FillRect(left, static_cast<int>(dirty.Y()), right - left,
                   static_cast<int>(dirty.Height()), kStripGrey);
  if (dirty.Y() == 0) {
    context.FillRect(left, 0, right - left, 1,
                     active ? OpaqueSystemColour(appkit::SystemColor::kWindowFrame)
                            : OpaqueSystemColour(appkit::SystemColor::kLightGray));
  }
  context.textColour = OpaqueSystemColour(appkit::SystemColor::kWindowFrameText);
  context.font = font;
  const int iconSize = static_cast<int>(backingScale * 16);
  const int top = static_cast<int>(std::lround(0.42 * window->charHeightPixels));
  const int margin = static_cast<int>(std::lround(1.25 * window->charWidthPixels));
  const int iconGap = static_cast<int>(std::lround(0.7 * window->charWidthPixels));
  int partLeft = 0;
  for (int i = 0; i < bar->partCount; ++i) {
    const LStatusBarPart& part = bar->parts[i];
    const int partWidth = static_cast<int>(part.width);
    const int partRight = partLeft + partWidth;
    // Positions are summed from part 0, so parts left of the dirty area are not drawn but still
    // count, while the first one beyond its right edge ends the loop.
    if (partLeft > right)
      break;
    if (partRight >= left) {
      int x = partLeft + margin;
      if (!part.image.IsEmpty()) {
        context.DrawImageInRect(part.image, x, top, iconSize, iconSize, false, 255);
        x += iconSize + iconGap;
      }
      // A part with a picture shows its text only when the whole of it fits: the picture alone
      // says more than a few letters, and the tooltip holds the text.
      int textWidth = 0, textHeight = 0;
      if (!part.image.IsEmpty())
        MeasureTextCeiled(context, part.text, 0, &textWidth, &textHeight);
      // With margin 10, icon 16 and gap 6, a part from 200 to 260 puts x at 232, so a text 28 wide
      // fits and one 29 wide is left out. Without a picture textWidth stays 0, so this tests just
      // the room for the margin, and the text box of partWidth - margin ends at the part's right
      // edge.
      if (partWidth - margin > 0 && x + textWidth <= partRight)
        context.DrawText(part.text, 0, 0, 1, kTrimEllipsis, false, static_cast<float>(x),
                         static_cast<float>(top), static_cast<float>(partWidth - margin),
                         static_cast<float>(height));
    }
    partLeft = partRight;
  }
}

void LStatusBarPainter::OnMouseMove(int32_t x, int32_t /*y*/) {
  if (bar)
    bar->UpdateTooltipAt(x);
}

void LStatusBarPainter::OnMouseLeave() {
  if (bar)
    bar->ClearTooltip();
}

void LStatusBarPainter::OnLButtonDown(int32_t x, int32_t /*y*/) {
  if (bar)
    bar->ClickAt(x);
}
