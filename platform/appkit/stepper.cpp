/*
 * Moves a number up or down by presses on two stacked halves and draws them. A press records its
 * half, steps once and, with autorepeat on, starts a run loop timer that keeps stepping until the
 * release. Dragging only updates whether the pointer is still over the pressed half, which both
 * the timer and the drawing read. Every step goes through the clamping setter before the action is
 * sent, so the target reads the new value.
 */
#include "platform/appkit/stepper.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/appkit/formatter.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kNaturalWidth = 13;
constexpr double kNaturalHeight = 21;
constexpr double kArrowHalfWidth = 3;
constexpr double kArrowHeight = 3;

}  // namespace

Stepper::Stepper(const gfx::Rect& frame) : Control(frame) {
  SetFlipped(true);
}

Stepper::~Stepper() {
  StopRepeating();
}

std::string Stepper::InspectionText() const {
  return NumberStringValue(value_);
}

void Stepper::SetMinValue(double value) {
  minValue_ = value;
  SetNeedsDisplay(true);
}

void Stepper::SetMaxValue(double value) {
  maxValue_ = value;
  SetNeedsDisplay(true);
}

void Stepper::SetDoubleValue(double value) {
  APPKIT_CHECK_MAIN_THREAD();
  // With a range of 1 to 3, a value of 9 becomes min(9, 3) = 3 and 0 becomes max(1, 0) = 1.
  value_ = std::max(minValue_, std::min(value, maxValue_));
  SetNeedsDisplay(true);
}

gfx::Size Stepper::IntrinsicContentSize() const {
  return gfx::Size{kNaturalWidth, kNaturalHeight};
}

Stepper::Half Stepper::HalfAt(const Event& event) const {
  const gfx::Point p = ConvertPointFromView(event.LocationInWindow(), nullptr);
  const gfx::Rect b = Bounds();
  if (!b.Contains(p))
    return Half::kNone;
  // The view is flipped, so a smaller y is higher up. A point exactly on the middle line counts as
  // the lower half.
  return p.y < b.MidY() ? Half::kUp : Half::kDown;
}

void Stepper::Step() {
  const double moved = pressed_ == Half::kUp ? value_ + increment_ : value_ - increment_;
  // At a maximum of 3 a step up asks for 4 and is clamped to 3; the action still goes out although
  // the value did not change.
  SetDoubleValue(moved);
  (void)SendAction();  // a stepper without an action just moves its value
}

void Stepper::StopRepeating() {
  if (repeatTimer_ != 0)
    runloop::Main().RemoveTimer(repeatTimer_);
  repeatTimer_ = 0;
}

void Stepper::MouseDown(const Event& event) {
  if (!IsEnabled())
    return;
  pressed_ = HalfAt(event);
  pressInside_ = pressed_ != Half::kNone;
  if (!pressInside_)
    return;
  // The action runs the target's code, which may drop the last outside reference to the stepper.
  // This one keeps it alive for the member reads after Step.
  std::shared_ptr<View> hold = shared_from_this();
  Step();
  // Tested again after Step, since the action may have let the release in, and a timer started
  // then would have no release left to stop it.
  if (!autorepeat_ || pressed_ == Half::kNone)
    return;
  std::weak_ptr<View> weak = weak_from_this();
  repeatTimer_ = runloop::Main().AddTimer(kStepperRepeatDelayMs, [this, weak](runloop::TimerId) {
    // The callback holds a plain this, so the weak reference must be locked before a member is
    // read.
    std::shared_ptr<View> alive = weak.lock();
    if (!alive || pressed_ == Half::kNone)
      return;
    // Off the pressed half only the step is skipped. The timer runs on, so stepping resumes when
    // the pointer returns.
    if (pressInside_)
      Step();
    // The action may have ended the press and removed the timer. Otherwise the short interval
    // replaces the first delay: steps come at 0, 500, 600 and 700 ms.
    if (repeatTimer_ != 0)
      (void)runloop::Main().SetTimerNextFire(repeatTimer_, kStepperRepeatIntervalMs);
  });
  SetNeedsDisplay(true);
}

void Stepper::MouseDragged(const Event& event) {
  if (pressed_ == Half::kNone)
    return;
  // Sliding onto the other half pauses the press and does not reverse its direction.
  const bool inside = HalfAt(event) == pressed_;
  if (inside != pressInside_) {
    pressInside_ = inside;
    SetNeedsDisplay(true);
  }
}

void Stepper::MouseUp(const Event& /*event*/) {
  StopRepeating();
  pressed_ = Half::kNone;
  pressInside_ = false;
  SetNeedsDisplay(true);
}

void Stepper::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  const gfx::Rect b = Bounds();
  const gfx::Rect up(b.X(), b.Y(), b.Width(), b.Height() / 2);
  const gfx::Rect down(b.X(), b.MidY(), b.Width(), b.Height() / 2);
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  canvas.FillRect(b);
  if (pressInside_) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kControlHighlight));
    canvas.FillRect(pressed_ == Half::kUp ? up : down);
  }
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  canvas.StrokeRect(b.Inset(0.5, 0.5));
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{b.X(), b.MidY()});
  canvas.LineTo(gfx::Point{b.MaxX(), b.MidY()});
  canvas.StrokePath();
  const gfx::Color arrow = IsEnabled() ? GetSystemColor(SystemColor::kControlText)
                                       : GetSystemColor(SystemColor::kDisabledControlText);
  canvas.SetFillColor(arrow);
  const double cx = b.MidX();
  // At the natural height of 21 the upper half is 10.5 high with its middle at 5.25, so the arrow
  // runs from 3.75 to 6.75.
  const double upY = up.MidY() - kArrowHeight / 2;
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{cx - kArrowHalfWidth, upY + kArrowHeight});
  canvas.LineTo(gfx::Point{cx + kArrowHalfWidth, upY + kArrowHeight});
  canvas.LineTo(gfx::Point{cx, upY});
  canvas.ClosePath();
  canvas.FillPath();
  const double downY = down.MidY() - kArrowHeight / 2;
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{cx - kArrowHalfWidth, downY});
  canvas.LineTo(gfx::Point{cx + kArrowHalfWidth, downY});
  canvas.LineTo(gfx::Point{cx, downY + kArrowHeight});
  canvas.ClosePath();
  canvas.FillPath();
}

}  // namespace appkit
