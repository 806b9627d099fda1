#pragma once

#include <cstdint>

#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"

// A draggable bar between two panes: its position in pixels along its axis, kept between a
// minimum and a maximum fraction of the total length; pressing it captures the mouse and each move
// places it and lays the window out again. `movesHorizontally` makes a bar that moves left-right
// (between a left and a right pane). Main thread only.
class LSplitter : public LPaintControl {
 public:
  LSplitter();

  // The fixed total, or the window's client height less its title bar and status strip.
  int TotalLength() const;
  // Clamps to [minimum x total, maximum x total] (the minimum wins when they cross), updates the
  // ratio and moves the bar's control.
  void SetSplitterPosition(int position);
  int Position() const { return position_; }
  double Ratio() const { return ratio_; }

  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Paint(LPaintContext& context) override;

  // --- Settings.
  bool movesHorizontally = false;
  double minimum = 0.0;  // fractions of the total length
  double maximum = 1.0;
  int fixedTotal = 0;   // above 0: the total length in pixels
  int fixedOffset = 0;  // the bar's place across its axis
  int length = 0;       // above 0: the bar's length; else the window's client width (height)
  int barWidth = 1;
  LGuiColorAlpha colour;  // "333333" unless set

 private:
  // The pointer's place along the axis in pixels of the container.
  int ContainerCoordinate(int32_t x, int32_t y) const;
  void UpdateCursor() const;
  void Relayout() const;

  int position_ = 0;
  double ratio_ = 0;
  bool dragging_ = false;
  int grabOffset_ = 0;
};
