/*
 * Draws a time as centred text and, when a listener is set, makes it behave like a link. Create
 * attaches the control and builds the font; the mouse handlers then keep hovered, the underline
 * and the cursor in step and redraw. Paint goes to DrawContent, which picks the text colour and
 * places the text by the cached textWidth. A scale change clears that width and rebuilds the font,
 * so the next paint measures again.
 */
#include "gui/timelabel/time_label.h"

#include <algorithm>
#include <cmath>

#include "core/text/short_string.h"
#include "core/time/time_text.h"
#include "gui/byid/control_access.h"
#include "gui/cursors/program_cursor.h"
#include "gui/paint/paint_context.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/view.h"

namespace {

constexpr LGuiColorAlpha kDisabledText = LGuiColorAlpha::FromBytes(128, 128, 128);

LGuiColorAlpha ToBytes(const gfx::Color& colour) {
  // Channels are clamped to 0..1 first, so the result fits a byte: 0.5 gives 127.5 and rounds to
  // 128, 1.2 gives 255.
  auto channel = [](double c) {
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  };
  return LGuiColorAlpha::FromBytes(channel(colour.red), channel(colour.green),
                                   channel(colour.blue));
}

void FormatTime(int64_t ms, bool milliseconds, LShortString& out) {
  if (milliseconds)
    FormatTimeMs(ms, out);
  else
    FormatTimeMsTenths(ms, out);
}

}  // namespace

void TimeLabelControl::Create(LMacWindow* window, int id, LTimeLabelListener* clickListener) {
  // BuildFont makes the font from DrawingView(), so attaching comes first.
  Attach(window, id);
  listenerId = id;
  listener = clickListener;
  BuildFont();
}

void TimeLabelControl::BuildFont() {
  MakeSystemFont(&font, DrawingView(), 0, 0, false);
  // A rebuilt font takes its underline from hovered, so a scale change under the pointer keeps the
  // link look.
  LGuiFont::SetUnderline(&font, hovered);
}

void TimeLabelControl::OnMouseEnter() {
  if (!listener)
    return;
  hovered = true;
  LGuiFont::SetUnderline(&font, true);
  Redraw();
}

void TimeLabelControl::OnMouseLeave() {
  if (!listener)
    return;
  hovered = false;
  LGuiFont::SetUnderline(&font, false);
  RestoreArrowCursor();
  Redraw();
}

void TimeLabelControl::OnMouseMove(int32_t, int32_t) {
  if (listener)
    SetPointingHandCursor();
}

void TimeLabelControl::OnLButtonDown(int32_t x, int32_t y) {
  if (listener)
    listener->OnTimeLabelClick(listenerId, x, y);
}

void TimeLabelControl::OnScaleChanged(double) {
  textWidth = 0;
  BuildFont();
}

void TimeLabelControl::Paint(LPaintContext& context) {
  DrawContent(context);
}

void TimeLabelControl::DrawContent(LPaintContext& context) {
  if (hasBackground)
    context.FillRect(0, 0, width, height, background);

  appkit::View* view = DrawingView();
  // A disabled view wins over hover, and hover wins over the custom colour.
  if (view && !LMacWindow::IsViewEnabled(view)) {
    context.textColour = kDisabledText;
  } else if (!hovered && hasCustomColour) {
    context.textColour.red = customColour.red;
    context.textColour.green = customColour.green;
    context.textColour.blue = customColour.blue;
    context.textColour.alpha = 255;
  } else {
    context.textColour =
        ToBytes(appkit::GetSystemColor(hovered ? appkit::SystemColor::kKeyboardFocusIndicator
                                               : appkit::SystemColor::kControlText));
  }

  // The context's own font is put back after drawing, so later drawing with it is not affected.
  const LGuiFont previous = context.font;
  context.font = font;
  LShortString text;
  FormatTime(timeMs == kNoTime ? fallbackMs : timeMs, milliseconds, text);
  // The text for time 0 is measured, not the current one. With a width of 120 and a textWidth of
  // 50 the text starts at 35.
  if (textWidth < 1) {
    LShortString zero;
    FormatTime(0, milliseconds, zero);
    float w = 0, h = 0;
    context.MeasureText(&w, &h, zero.c_str(), LDrawTextFormat{}, LBoundingBox2T<float>{});
    textWidth = static_cast<int>(std::ceil(w));
  }
  context.DrawTextInRect(text.c_str(), (width - textWidth) / 2, 0, width, height, 0, 0, 1, 0);
  context.font = previous;
}

void LBlackPanel::Paint(LPaintContext& context) {
  context.FillRect(0, 0, width, height, LGuiColorAlpha::FromBytes(0, 0, 0, 255));
}
