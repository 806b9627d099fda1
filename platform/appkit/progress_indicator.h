#pragma once

#include <cstdint>

#include "platform/appkit/view.h"

namespace appkit {

// A progress bar: a value between a minimum and a maximum (0 and 100 to begin with) shown as a
// filled share of the bar, or, while indeterminate, a stripe that moves along the bar while it is
// animated (a main run-loop timer moves it on every kAnimationStepMs). Main thread only.
class ProgressIndicator : public View {
 public:
  static constexpr int64_t kAnimationStepMs = 50;

  explicit ProgressIndicator(const gfx::Rect& frame = gfx::Rect());
  ~ProgressIndicator() override;
  const char* ClassName() const override { return "ProgressIndicator"; }
  std::optional<int> InspectionState() const override { return static_cast<int>(value_); }

  double DoubleValue() const { return value_; }
  // Kept between the minimum and the maximum; the bar is drawn again when its filled length
  // changes by a quarter point or more.
  void SetDoubleValue(double value);
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  void SetMinValue(double value);
  void SetMaxValue(double value);
  bool IsIndeterminate() const { return indeterminate_; }
  void SetIndeterminate(bool indeterminate);

  void StartAnimation();
  void StopAnimation();
  bool IsAnimating() const { return timer_ != 0; }
  // How far the indeterminate stripe has moved (animation steps taken).
  int AnimationPhase() const { return phase_; }

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  // `value` kept between the minimum and the maximum.
  double Clamped(double value) const;
  // The filled length of a bar `barWidth` long.
  double FilledWidth(double barWidth) const;
  // That length of the view's bar in quarter points, rounded.
  double DrawnSteps() const;

  double value_ = 0;
  double min_ = 0;
  double max_ = 100;
  bool indeterminate_ = false;
  uint64_t timer_ = 0;
  int phase_ = 0;
};

}  // namespace appkit
