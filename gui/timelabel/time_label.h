#pragma once

#include <cstdint>

#include "gui/fonts/gui_font.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"

class LMacWindow;

// Told of clicks on a clickable time label.
class LTimeLabelListener {
 public:
  virtual ~LTimeLabelListener() = default;
  // A click at (x, y), device pixels of the label.
  virtual void OnTimeLabelClick(int id, int x, int y) = 0;
};

// A time shown as text on a paint-control view, centred on a width measured once (so that the
// text does not move while the time changes). With a listener it is clickable and looks like a
// link while the pointer is over it: underlined, in the focus-indicator colour, with the pointing
// hand. Main thread only.
class TimeLabelControl : public LPaintControl {
 public:
  // The time that stands for "none": fallbackMs is shown instead.
  static constexpr int64_t kNoTime = 0x7fffffff;

  // Attaches to the paint-control view of the id; a null listener leaves the label unclickable.
  void Create(LMacWindow* window, int id, LTimeLabelListener* listener);

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnScaleChanged(double scale) override;
  void Paint(LPaintContext& context) override;
  // The background, then the time text in its colour and the label's font.
  void DrawContent(LPaintContext& context);

  LTimeLabelListener* listener = nullptr;
  int listenerId = 0;
  int64_t timeMs = 0;
  int64_t fallbackMs = 0;
  bool milliseconds = false;  // "h:mm:ss.mmm"; else tenths of a second
  LGuiFont font;
  bool hasBackground = false;
  LGuiColorAlpha background;
  bool hasCustomColour = false;
  LRGBColor customColour;  // the text colour while not hovered
  bool hovered = false;
  int textWidth = 0;  // pixels; 0: measure again

 private:
  void BuildFont();
};

// A paint control that fills itself with opaque black.
class LBlackPanel : public LPaintControl {
 public:
  void Paint(LPaintContext& context) override;
};
