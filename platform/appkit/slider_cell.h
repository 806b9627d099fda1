#pragma once

#include "platform/graphics/geometry.h"

namespace gfx {
class Canvas;
}

namespace appkit {

class Event;
class Slider;
class View;

// The measuring, drawing and tracking half of a slider. It keeps the range, the value, the
// continuous flag and the number of tick marks; its slider (the control view) shows it and hands
// it presses. Drawing goes through overridable steps (the bar, DrawTickMarks, DrawKnob) against
// the canvas of the drawing pass in progress (GraphicsContext); outside a pass they draw nothing,
// so a subclass may call them to learn where things lie. A press runs TrackMouse: StartTrackingAt,
// ContinueTracking for each drag, StopTracking with the release; the value follows the pointer
// and, when continuous, every change sends the slider's action. Owned by its slider; main thread
// only.
class SliderCell {
 public:
  // Measures in points: the knob is a circle, the bar a rounded strip through its centre, tick
  // marks short strokes beyond the bar.
  static constexpr double kKnobSize = 14;
  static constexpr double kBarThickness = 4;
  static constexpr double kTickWidth = 2;
  static constexpr double kTickLength = 4;

  SliderCell() = default;
  virtual ~SliderCell() = default;
  SliderCell(const SliderCell&) = delete;
  SliderCell& operator=(const SliderCell&) = delete;

  // The slider showing the cell; null until it is set on one.
  Slider* ControlView() const { return controlView_; }

  double MinValue() const { return minValue_; }
  double MaxValue() const { return maxValue_; }
  // The value stays within the range; a range set later moves it in.
  void SetMinValue(double value);
  void SetMaxValue(double value);
  double Value() const { return value_; }
  void SetValue(double value);
  bool IsContinuous() const { return continuous_; }
  void SetContinuous(bool on) { continuous_ = on; }
  int NumberOfTickMarks() const { return tickMarks_; }
  void SetNumberOfTickMarks(int count);

  // --- Geometry, in the control view's coordinates (flipped: y grows downwards).
  bool IsVertical() const;
  // The strip the knob runs along.
  gfx::Rect BarRectFlipped(bool flipped) const;
  // Where the knob stands for the current value.
  gfx::Rect KnobRectFlipped(bool flipped) const;
  // Tick mark i (0 at the minimum end); empty for an index out of range.
  gfx::Rect RectOfTickMarkAtIndex(int index) const;

  // --- Drawing. DrawWithFrame runs one pass: the bar, the tick marks when there are any, the
  // knob.
  void DrawWithFrame(gfx::Canvas& canvas, View& controlView);
  // The canvas of the pass in progress; null between passes.
  gfx::Canvas* GraphicsContext() const { return context_; }
  virtual void DrawBarInside(const gfx::Rect& rect, bool flipped);
  // The knob at its place for the current value.
  void DrawKnob();
  virtual void DrawKnob(const gfx::Rect& knobRect);
  virtual void DrawTickMarks();

  // --- Tracking. StartTrackingAt and ContinueTracking move the value to the point and answer
  // whether tracking goes on; StopTracking ends it.
  virtual bool StartTrackingAt(gfx::Point startPoint, View& controlView);
  virtual bool ContinueTracking(gfx::Point lastPoint, gfx::Point currentPoint, View& controlView);
  virtual void StopTracking(gfx::Point lastPoint,
                            gfx::Point stopPoint,
                            View& controlView,
                            bool mouseIsUp);
  // Runs the press that `event` began: takes the button's drags and release from the queue and
  // returns once the button is up (true), or when no release came within a minute (false).
  bool TrackMouse(const Event& event, View& controlView);

 private:
  friend class Slider;
  // The value of a point along the bar.
  double ValueAtPoint(gfx::Point point) const;
  void MoveToPoint(gfx::Point point);

  Slider* controlView_ = nullptr;
  gfx::Canvas* context_ = nullptr;
  double minValue_ = 0;
  double maxValue_ = 1;
  double value_ = 0;
  bool continuous_ = true;
  int tickMarks_ = 0;
  // Pointer to knob centre along the bar, taken when a press lands on the knob.
  double grabOffset_ = 0;
};

}  // namespace appkit
