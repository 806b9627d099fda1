/*
 * Fills in the notice bar and paints it. Show resets the links, takes the colours from the style,
 * copies the texts into the bar's own buffers and then updates the bound control, which it shows
 * if the bar was not shown before. Paint later reads those stored fields, so the caller's strings
 * are not needed after Show returns.
 */
#include "gui/drawn/info_bar.h"

#include <cstdio>

#include "gui/byid/control_views.h"
#include "gui/paint/paint_context.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

struct InfoBarColours {
  LGuiColorAlpha background, text, border;
  uint8_t alpha;
};

InfoBarColours ColoursForStyle(int style) {
  const LGuiColorAlpha white = LGuiColorAlpha::FromBytes(255, 255, 255);
  switch (style) {
    case 1:
      return {LGuiColorAlpha::FromBytes(73, 162, 69), white, white, 185};
    case 2:
      return {LGuiColorAlpha::FromBytes(230, 69, 69), white, white, 185};
    default:
      return {LGuiColorAlpha::FromBytes(255, 245, 131), LGuiColorAlpha::FromBytes(0, 0, 0),
              LGuiColorAlpha::FromBytes(155, 138, 50), 255};
  }
}

// Keeps at most 259 bytes and the ending zero; null gives an empty text.
void CopyText(char (&out)[260], const char* utf8) {
  std::snprintf(out, sizeof(out), "%s", utf8 ? utf8 : "");
}

}  // namespace

void LInfoBar::Show(const char* text,
                    const char* link1,
                    int command1,
                    const char* link2,
                    int command2,
                    const char* link3,
                    int command3,
                    int iconIndex,
                    int barStyle) {
  // Null links are skipped further down, so without this reset they would keep the text and
  // command of the previous message.
  for (Link& link : links)
    link = Link();
  style = barStyle;
  const InfoBarColours colours = ColoursForStyle(style);
  background = colours.background;
  textColour = colours.text;
  border = colours.border;
  alpha = colours.alpha;
  CopyText(message, text);
  const char* linkTexts[3] = {link1, link2, link3};
  const int commands[3] = {command1, command2, command3};
  for (int i = 0; i < 3; ++i) {
    if (!linkTexts[i])
      continue;
    CopyText(links[i].text, linkTexts[i]);
    links[i].command = commands[i];
  }
  icon = iconIndex == -1 ? 0 : iconIndex;

  LMacWindow* window = GetWindow();
  appkit::View* control = window ? window->GetControlView(kInfoBarControlId) : nullptr;
  if (control)
    control->SetToolTip(message);
  Invalidate();
  // Only the first Show enables and reveals the control; later ones just change its contents.
  if (!shown) {
    shown = true;
    if (control) {
      EnableControlView(control, true);
      ShowControlView(control, true);
    }
  }
  // Only a visible window on a screen has its frame fitted to that screen again.
  if (appkit::Window* native =
          window && window->GetView() ? window->GetView()->GetWindow() : nullptr;
      native && native->IsVisible()) {
    if (appkit::Screen* screen = native->GetScreen())
      native->SetFrame(native->ConstrainFrameRect(native->Frame(), screen));
  }
}

void LInfoBar::Paint(LPaintContext& context) {
  LGuiColorAlpha fill = background;
  // The bar's alpha goes on a copy, so the stored background stays as the style set it.
  fill.alpha = alpha;
  context.FillRect(0, 0, width, height, fill);
  context.FrameRect(0, 0, width, height, border);
  context.textColour = textColour;
  // The text keeps 8 pixels free on each side: a bar 300 wide leaves 284.
  context.DrawTextInRect(message, 8, 0, width - 16, height, 0, 1, 1, kTrimEllipsis);
}
