#pragma once

#include <cstdint>

#include "platform/appkit/control.h"

namespace appkit {

// Two arrow buttons, one above the other, that move a number between a minimum and a maximum by
// an increment: a press on the upper half adds a step, on the lower half takes one away, never
// beyond the range (the value does not wrap round), and sends the action. While the press stays
// on its half the step repeats, first after kStepperRepeatDelayMs and then every
// kStepperRepeatIntervalMs on the run loop's clock. Flipped; main thread only.
class Stepper : public Control {
 public:
  explicit Stepper(const gfx::Rect& frame = gfx::Rect());
  ~Stepper() override;
  const char* ClassName() const override { return "Stepper"; }
  std::string InspectionText() const override;

  double MinValue() const { return minValue_; }
  void SetMinValue(double value);
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value);
  double Increment() const { return increment_; }
  void SetIncrement(double increment) { increment_ = increment; }
  bool Autorepeat() const { return autorepeat_; }
  void SetAutorepeat(bool autorepeat) { autorepeat_ = autorepeat; }

  // The value itself (not its text); setting keeps it inside the range.
  double DoubleValue() const override { return value_; }
  void SetDoubleValue(double value) override;
  int IntValue() const override { return static_cast<int>(value_); }
  void SetIntValue(int value) override { SetDoubleValue(value); }

  // The natural size: both arrows at their drawn size.
  gfx::Size IntrinsicContentSize() const override;

  void MouseDown(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void MouseUp(const Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  enum class Half { kNone, kUp, kDown };
  Half HalfAt(const Event& event) const;
  // One step in the pressed direction within the range, then the action.
  void Step();
  void StopRepeating();

  double minValue_ = 0;
  double maxValue_ = 100;
  double increment_ = 1;
  double value_ = 0;
  bool autorepeat_ = true;
  Half pressed_ = Half::kNone;
  bool pressInside_ = false;
  uint64_t repeatTimer_ = 0;
};

constexpr int64_t kStepperRepeatDelayMs = 500;
constexpr int64_t kStepperRepeatIntervalMs = 100;

}  // namespace appkit
