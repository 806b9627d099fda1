#pragma once

#include "gui/fonts/gui_font.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"

// The drawn time display: a time text ("0:00:00.000" style) centred on a vertical grey gradient
// in a frame, with an optional total after it (" / total"). Main thread only.
class LTimeDisplay : public LPaintControl {
 public:
  LTimeDisplay();

  // Copies at most 259 bytes; null counts as empty.
  void SetText(const char* utf8);
  void SetTotalText(const char* utf8);
  const char* Text() const { return text_; }

  void Paint(LPaintContext& context) override;
  // The gradient background and the frame.
  void PaintFrame(LPaintContext& context);

  LGuiColorAlpha topColour = LGuiColorAlpha::FromBytes(255, 255, 255);
  LGuiColorAlpha bottomColour = LGuiColorAlpha::FromBytes(210, 210, 210);
  LGuiColorAlpha frameColour = LGuiColorAlpha::FromBytes(150, 150, 150);
  LGuiFont font;

 private:
  char text_[260] = {};
  char total_[260] = {};
};
