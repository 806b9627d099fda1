/*
 * Draws the main window's notice bar and turns mouse input on it into window commands. Paint lays
 * out the cross, the message and the buttons and records where each went; CommandAt tests points
 * against those recorded rectangles, so hits follow the last draw. The mouse handlers keep hoverId
 * and pressedId and invalidate the bar, and the next Paint shows an item that is both hovered and
 * pressed one pixel lower and further right. Hide and OnShowHide have the window lay itself out
 * again when the bar's strip goes or comes.
 */
#include "app/mainwindow/chrome/main_info_bar.h"

#include <algorithm>
#include <cmath>

#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/paint/paint_context.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/mac_window.h"
#include "platform/graphics/canvas.h"

namespace {

// ⌊x⌉: x + 0.5 truncated.
int InfoBarRound(double x) {
  // Rounds to nearest only from zero up: 2.5 gives 3, but -1.2 gives 0, as the cast cuts towards
  // zero.
  return static_cast<int>(x + 0.5);
}

// Right and bottom edges are outside, so the all-zero rectangle of an item not yet drawn contains
// no point.
bool InfoBarHit(const int rect[4], int32_t x, int32_t y) {
  return x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
}

// Halfway between two colours.
LGuiColorAlpha InfoBarBlend(const LGuiColorAlpha& a, const LGuiColorAlpha& b) {
  // The sum of two bytes can reach 510, so the cast to a byte comes after the halving: 200 and 101
  // give 150.
  return LGuiColorAlpha::FromBytes(static_cast<uint8_t>((a.RedByte() + b.RedByte()) / 2),
                                   static_cast<uint8_t>((a.GreenByte() + b.GreenByte()) / 2),
                                   static_cast<uint8_t>((a.BlueByte() + b.BlueByte()) / 2));
}

}  // namespace

LMainWindowInfoBar::LMainWindowInfoBar() {
  buttons[0].primary = true;
}

void LMainWindowInfoBar::Hide() {
  // Cleared even when the bar is already hidden, so no old press is left for the next time it is
  // shown.
  hoverId = pressedId = -1;
  if (!shown)
    return;
  shown = false;
  LMacWindow* window = GetWindow();
  if (!window)
    return;
  // The control is hidden before the layout runs, so that the layout already finds it gone.
  ShowControl(window, kInfoBarControlId, false);
  window->RelayoutControls();
}

LMainWindowInfoBar::Colours LMainWindowInfoBar::CurrentColours() const {
  // The primary button stands out in the border colour with text in the bar's colour; the
  // others are drawn halfway between bar and border.
  Colours c;
  c.background = background;
  // The bar's alpha goes on the fill alone; the primary button's text takes `background` with its
  // own alpha.
  c.background.alpha = alpha;
  c.message = textColour;
  c.closeCross = textColour;
  c.buttonBorder[0] = border;
  c.buttonText[0] = background;
  c.buttonBorder[1] = InfoBarBlend(background, border);
  c.buttonText[1] = textColour;
  return c;
}

void LMainWindowInfoBar::Paint(LPaintContext& context) {
  const LMacWindow* window = GetWindow();
  if (!window || !context.cg)
    return;
  const double cw = window->charWidthPixels, ch = window->charHeightPixels;
  const int W = width, H = height;
  // The line on which the cross and the buttons are centred. With a character height of 16 the
  // strip is 38 pixels and the centre is 37 / 2 + 1 = 19.
  const int centre = (InfoBarRound(2.375 * ch) - 1) / 2 + 1;
  const int margin = InfoBarRound(2 * cw);
  const int gap = InfoBarRound(1.25 * cw);
  const Colours colours = CurrentColours();

  // 1, 2. The background and the top border.
  context.FillRect(0, 0, W, H, colours.background);
  gfx::Canvas& cg = *context.cg;
  // Save and Restore confine the dash pattern to the border; without them the cross below would be
  // dashed too.
  cg.Save();
  if (penDashed)
    cg.SetLineDash(0, {3, 2});
  context.SetStrokeColour(border);
  context.SetLineWidth(static_cast<float>(penWidth));
  const LPoint line[2] = {{0, 0}, {W, 0}};
  context.DrawPolyline(line, 2);
  cg.Restore();

  // 3. The font at the current scale.
  if (!font.font || fontScale != backingScale) {
    LGuiFont::FromControlFont(&font, nullptr, "", 0, 0, 0, 0, static_cast<float>(backingScale));
    fontScale = backingScale;
  }
  context.font = font;

  // 4. The close cross.
  const int size = InfoBarRound(2.375 * ch);
  // 1 only while the pointer is still on the pressed cross. It shifts both the picture and the hit
  // rectangle.
  const int closeDown = hoverId == closeButton.command && pressedId == closeButton.command;
  const int right = W - margin + closeDown;
  const int middle = centre + closeDown;
  int* hit = closeButton.hit;
  hit[0] = right - size / 3;
  hit[1] = middle - size / 6;
  hit[2] = right;
  hit[3] = middle + size / 6;
  context.SetStrokeColour(colours.closeCross);
  context.SetLineWidth(1.0f);
  const LPoint down[2] = {{hit[0], hit[1]}, {hit[2], hit[3]}};
  const LPoint up[2] = {{hit[0], hit[3]}, {hit[2], hit[1]}};
  for (int i = 0; i < 3; ++i) {
    context.DrawPolyline(down, 2);
    context.DrawPolyline(up, 2);
  }

  // 5. The buttons' widths and the room they take.
  int widths[3] = {0, 0, 0};
  int taken = 0;
  bool anyButton = false;
  for (int i = 0; i < 3; ++i) {
    if (!ButtonShown(i))
      continue;
    int textWidth = 0, textHeight = 0;
    MeasureTextCeiled(context, links[i].text, 0, &textWidth, &textHeight);
    // Long texts get a margin on both sides, short ones a minimum width. With cw 8, a text 60 wide
    // gives max(60 + 32, 120) = 120.
    widths[i] = std::max(textWidth + 2 * margin, InfoBarRound(15 * cw));
    taken += widths[i] + gap;
    anyButton = true;
  }
  if (anyButton)
    taken += margin;

  // 6. The message, centred left of the buttons: on one line when it fits, else wrapped.
  const int limit = hit[0];
  // Example with W 800, cw 8, ch 16 and two buttons of 120: limit is 784 - 12 = 772, taken is 2 *
  // (120 + 10) + 16 = 276, which leaves 480 for the message.
  const int available = limit - taken - margin;
  int singleWidth = 0, singleHeight = 0, textWidth = 0, textHeight = 0;
  MeasureTextCeiled(context, message, 0, &singleWidth, &singleHeight);
  // At least 1, because many buttons on a narrow bar can push `available` to 0 or below, and 0 is
  // what the one-line measurement above passes.
  MeasureTextCeiled(context, message, std::max(available, 1), &textWidth, &textHeight);
  // Capped to the rows below the border: at H 38 a text 60 high becomes 37 and starts at row 1.
  textHeight = std::min(textHeight, H - 1);
  const int textX = ((limit - taken) - textWidth) / 2;
  const int textY = ((H - 1) - textHeight) / 2 + 1;
  messageRect[0] = textX;
  messageRect[1] = textY;
  messageRect[2] = textWidth;
  messageRect[3] = textHeight;
  messageOnOneLine = singleWidth <= available;
  context.textColour = colours.message;
  context.DrawTextInRect(message, textX, textY, textWidth, textHeight, 0, 0,
                         messageOnOneLine ? 1 : 0, kTrimNone);

  // 7. The buttons after the message.
  int x = textX + textWidth + (anyButton ? margin : 0);
  for (int i = 0; i < 3; ++i) {
    if (!ButtonShown(i))
      continue;
    x += gap;
    DrawButton(context, i, x, widths[i], centre);
    x += widths[i];
  }
}

void LMainWindowInfoBar::DrawButton(LPaintContext& context, int index, int x, int w, int centre) {
  const LMacWindow* window = GetWindow();
  const double ch = window->charHeightPixels;
  const Colours colours = CurrentColours();
  const int kind = buttons[index].primary ? 0 : 1;
  const int command = links[index].command;
  const int d = hoverId == command && pressedId == command;
  // At ch 16 this is 20, so an unpressed button on centre 19 has its top at 9.
  const int h = std::min(InfoBarRound(1.23 * ch), InfoBarRound(1.9 * ch));
  const int top = centre + d - h / 2;
  context.FillRect(x + d + 1, top + 1, w - 2, h - 3, colours.buttonBorder[kind]);
  context.FrameRect(x + d + 1, top + 1, w - 2, h - 3, colours.buttonBorder[kind]);
  context.textColour = colours.buttonText[kind];
  context.DrawTextInRect(links[index].text, x + d, top, w, h, 1, 1, 1, kTrimNone);
  int* hit = buttons[index].hit;
  hit[0] = x + d;
  hit[1] = top;
  hit[2] = x + d + w;
  // The extra 1 makes up for the half that h / 2 drops when h is odd.
  hit[3] = centre + d + h / 2 + 1;
}

int LMainWindowInfoBar::CommandAt(int32_t x, int32_t y) const {
  // ButtonShown comes first because a button that is no longer drawn keeps its old rectangle.
  for (int i = 0; i < 2; ++i)
    if (ButtonShown(i) && InfoBarHit(buttons[i].hit, x, y))
      return links[i].command;
  const bool inThird = ButtonShown(2) && InfoBarHit(buttons[2].hit, x, y);
  if (!inThird && InfoBarHit(closeButton.hit, x, y))
    return closeButton.command;
  return inThird ? links[2].command : -1;
}

void LMainWindowInfoBar::OnMouseMove(int32_t x, int32_t y) {
  const int id = CommandAt(x, y);
  // pressedId is left alone: dragging off a pressed item ends its pressed look, and dragging back
  // restores it.
  if (id == hoverId)
    return;
  hoverId = id;
  Invalidate();
}

void LMainWindowInfoBar::OnLButtonDown(int32_t x, int32_t y) {
  hoverId = pressedId = -1;
  hoverId = pressedId = CommandAt(x, y);
  Invalidate();
}

void LMainWindowInfoBar::OnLButtonUp(int32_t x, int32_t y) {
  const int id = CommandAt(x, y);
  // Compared before the reset below wipes pressedId. Press and release both on empty space also
  // count as the same, with -1, and the test for id > 0 then keeps that from sending.
  const bool same = pressedId == id;
  hoverId = pressedId = -1;
  Invalidate();
  if (!same)
    return;
  LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  if (capture.getCapture() == &mouseHandler)
    capture.releaseCapture();
  // Last: the command may hide the bar or close the window.
  if (id > 0 && GetWindow())
    SendCommandToWindow(GetWindow(), static_cast<uint32_t>(id));
}

void LMainWindowInfoBar::OnMouseLeave() {
  // Forgetting the press means that leaving with the button held, coming back and releasing on the
  // item sends nothing.
  hoverId = pressedId = -1;
  Invalidate();
}

void LMainWindowInfoBar::OnShowHide(int nowShown) {
  // Hiding needs nothing here, since Hide runs the layout itself.
  if (nowShown && shown)
    if (LMacWindow* window = GetWindow())
      window->RelayoutControls();
}
