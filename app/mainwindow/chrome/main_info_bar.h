#pragma once

#include <cstdint>

#include "gui/drawn/info_bar.h"
#include "gui/fonts/gui_font.h"

// The command of the notice bar's close cross: the main window hides the bar.
inline constexpr int kCommandHideInfoBar = 9598;

// A link button of the main window's notice bar: its text and command are the bar's link; the
// look and where it was last drawn are kept here.
struct LInfoBarButton {
  bool primary = false;       // drawn in the bar's primary button colours
  int hit[4] = {0, 0, 0, 0};  // left, top, right, bottom in control pixels, set at each draw
};

// The close cross at the bar's right end.
struct LInfoBarCloseButton {
  int command = kCommandHideInfoBar;
  int hit[4] = {0, 0, 0, 0};
};

// The main window's notice bar (control 9599) as it draws itself: a top border, the message on
// one line or wrapped and centred in the space left of the link buttons, up to three buttons and
// the close cross. A press and release on the same item sends its command (when above 0) to the
// owning window. The contents and the style's colours come from LInfoBar::Show; the first link
// is the primary button. Main thread only.
class LMainWindowInfoBar : public LInfoBar {
 public:
  // The colours the bar draws with, from the style's colours.
  struct Colours {
    LGuiColorAlpha buttonBorder[2];  // [0] primary, [1] other buttons
    LGuiColorAlpha buttonText[2];
    LGuiColorAlpha background;
    LGuiColorAlpha message;
    LGuiColorAlpha closeCross;
  };

  LMainWindowInfoBar();

  // Hides the bar and gives its strip back to the window's layout.
  void Hide();

  void Paint(LPaintContext& context) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  // Once shown, the window lays itself out so that the bar gets its strip.
  void OnShowHide(int shown) override;

  // The command of the item under the point (button 1, button 2, the close cross unless the
  // point is in button 3, button 3); -1 for none.
  int CommandAt(int32_t x, int32_t y) const;
  bool ButtonShown(int index) const { return links[index].text[0] != '\0'; }
  Colours CurrentColours() const;

  LInfoBarButton buttons[3];
  LInfoBarCloseButton closeButton;
  // Where the message went at the last draw (x, y, width, height) and whether on one line.
  int messageRect[4] = {0, 0, 0, 0};
  bool messageOnOneLine = true;
  int hoverId = -1;
  int pressedId = -1;
  // The top border's pen.
  bool penDashed = false;
  int penWidth = 1;
  // The font, made on the first draw and again at a new backing scale.
  LGuiFont font;
  double fontScale = 0;

 private:
  // Draws one button at x with width w and records where it went.
  void DrawButton(LPaintContext& context, int index, int x, int w, int centre);
};
