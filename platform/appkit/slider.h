#pragma once

#include <memory>

#include "platform/appkit/control.h"
#include "platform/appkit/slider_cell.h"

namespace appkit {

// A slider: a knob on a bar between a minimum and a maximum, vertical when taller than wide
// (its minimum at the bottom), with optional tick marks. Its cell measures, draws and tracks
// (slider_cell.h); the range and value calls forward to it. A press runs the cell's tracking loop,
// which returns when the button goes up; the arrow keys move the value by one step (one tick
// interval with two or more tick marks, else a twentieth of the range, unless a step was set) and
// send the action.
// Flipped. Main thread only.
class Slider : public Control {
 public:
  explicit Slider(const gfx::Rect& frame = gfx::Rect());
  ~Slider() override;
  const char* ClassName() const override { return "Slider"; }
  std::string InspectionText() const override;

  SliderCell& Cell() const { return *cell_; }
  // Replaces the cell (a subclass's cell); the range, value and settings start afresh.
  void SetCell(std::unique_ptr<SliderCell> cell);

  double MinValue() const { return cell_->MinValue(); }
  double MaxValue() const { return cell_->MaxValue(); }
  void SetMinValue(double value) { cell_->SetMinValue(value); }
  void SetMaxValue(double value) { cell_->SetMaxValue(value); }
  double Value() const { return cell_->Value(); }
  void SetValue(double value) { cell_->SetValue(value); }
  // The value cut to a whole number (towards zero).
  long IntegerValue() const { return static_cast<long>(cell_->Value()); }
  bool IsContinuous() const { return cell_->IsContinuous(); }
  void SetContinuous(bool on) { cell_->SetContinuous(on); }
  int NumberOfTickMarks() const { return cell_->NumberOfTickMarks(); }
  void SetNumberOfTickMarks(int count) { cell_->SetNumberOfTickMarks(count); }
  bool IsVertical() const { return cell_->IsVertical(); }
  // What one arrow key moves the value by, to the next multiple of it counted from the minimum.
  double KeyStep() const;
  // Sets that step; 0 or less goes back to the one the tick marks or the range give.
  void SetKeyStep(double step) { keyStep_ = step; }

  bool AcceptsFirstResponder() override { return IsEnabled(); }
  bool SuitsOpeningFocus() const override { return false; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const Event& event) override;
  void KeyDown(const Event& event) override;

 private:
  std::unique_ptr<SliderCell> cell_;
  double keyStep_ = 0;
};

}  // namespace appkit
