#pragma once

#include <cstdint>

#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"

// The control id of a main window's notice bar.
constexpr int kInfoBarControlId = 9599;

// The notice bar of a main window: a message with up to three command links, an icon and one of
// three colour styles (1 green, 2 red, any other yellow). Show fills it in and shows its control
// (id 9599); the main window places it. Main thread only.
class LInfoBar : public LPaintControl {
 public:
  struct Link {
    char text[260] = {};
    int command = -1;  // -1: none
    int reserved[2] = {0, 0};
  };

  // Null link texts leave those links empty without a command; an icon of -1 becomes 0.
  void Show(const char* message,
            const char* link1,
            int command1,
            const char* link2,
            int command2,
            const char* link3,
            int command3,
            int icon,
            int style);

  // The background at the bar's alpha, a one-pixel border and the message.
  void Paint(LPaintContext& context) override;

  char message[260] = {};
  Link links[3];
  int icon = 0;
  int style = 0;
  LGuiColorAlpha background;
  LGuiColorAlpha textColour;
  LGuiColorAlpha border;
  uint8_t alpha = 255;
  bool shown = false;
};
