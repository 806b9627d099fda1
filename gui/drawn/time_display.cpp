/*
 * Draws the time display. The setters copy the texts and ask for a repaint; Paint then draws the
 * gradient and frame first, the time over them, and the total directly after the time.
 */
#include "gui/drawn/time_display.h"

#include <cmath>
#include <cstdio>

#include "gui/drawn/drawn_frames.h"
#include "gui/paint/paint_context.h"

namespace {

void CopyDisplayText(char (&out)[260], const char* utf8) {
  std::snprintf(out, sizeof(out), "%s", utf8 ? utf8 : "");
}

}  // namespace

LTimeDisplay::LTimeDisplay() {
  backingScale = 1.0;
  font.font = gfx::Font::SystemFont(gfx::kSystemFontSize);
}

void LTimeDisplay::SetText(const char* utf8) {
  CopyDisplayText(text_, utf8);
  Invalidate();
}

void LTimeDisplay::SetTotalText(const char* utf8) {
  CopyDisplayText(total_, utf8);
  Invalidate();
}

void LTimeDisplay::PaintFrame(LPaintContext& context) {
  FillRectGradient(context, topColour, bottomColour, true, 0, 0, width, height);
  context.FrameRect(0, 0, width, height, frameColour);
}

void LTimeDisplay::Paint(LPaintContext& context) {
  PaintFrame(context);
  // Without a time, only the frame is drawn, even if a total is set.
  if (!text_[0])
    return;
  context.font = font;
  float textWidth = 0, textHeight = 0;
  context.MeasureText(&textWidth, &textHeight, text_, LDrawTextFormat{}, LBoundingBox2T<float>{});
  const int w = static_cast<int>(std::ceil(textWidth));
  const int h = static_cast<int>(std::ceil(textHeight));
  // Only the time is centred, so adding a total does not shift it. In a width of 200, a text 61
  // wide starts at (200 - 61) >> 1 = 69.
  const int x = (width - w) >> 1;
  const int y = (height - h) >> 1;
  context.DrawTextInRect(text_, x, y, w + 1, h, 0, 0, 1, 0);
  if (total_[0]) {
    // The separator's 3 bytes, up to 259 of the total and the ending zero need 263, so nothing is
    // cut.
    char total[270];
    std::snprintf(total, sizeof(total), " / %s", total_);
    float totalWidth = 0, totalHeight = 0;
    context.MeasureText(&totalWidth, &totalHeight, total, LDrawTextFormat{},
                        LBoundingBox2T<float>{});
    context.DrawTextInRect(total, x + w, y, static_cast<int>(std::ceil(totalWidth)) + 1, h, 0, 0, 1,
                           0);
  }
}
