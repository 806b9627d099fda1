/*
 * Draws a rounded track with either a filled share or a travelling stripe on it. Values are
 * clamped to the range as they are set, and DrawRect turns the current one into a width. While
 * animated, a main run-loop timer advances the phase from which the stripe's position is worked
 * out, and rearms itself after each step.
 */
#include "platform/appkit/progress_indicator.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kStripeShare = 0.25;  // of the bar's width
constexpr int kPhasesPerSweep = 40;
// Steps of the filled length per point that a value change must cross to be drawn again: finer
// than a pixel at any backing scale up to 4.
constexpr double kDrawnStepsPerPoint = 4;

}  // namespace

ProgressIndicator::ProgressIndicator(const gfx::Rect& frame) : View(frame) {
  SetFlipped(true);
}

ProgressIndicator::~ProgressIndicator() {
  StopAnimation();
}

void ProgressIndicator::SetDoubleValue(double value) {
  const double drawn = DrawnSteps();
  // The exact value is stored even when nothing is redrawn. On a bar 200 points wide with the
  // range 0 to 100, going from 50 to 50.05 stays at step 400, while 50.1 gives 401 and redraws.
  value_ = Clamped(value);
  // A bar set many times a second (a long operation's progress) redraws only when it looks
  // different.
  if (DrawnSteps() != drawn)
    SetNeedsDisplay(true);
}

double ProgressIndicator::Clamped(double value) const {
  // std::clamp needs ordered bounds. With a minimum of 50 and a maximum of 20, which can occur
  // while the two are set in turn, every value becomes 50.
  return std::clamp(value, min_, std::max(min_, max_));
}

double ProgressIndicator::FilledWidth(double barWidth) const {
  const double span = max_ - min_;
  // An empty or reversed range fills nothing, which also avoids dividing by zero.
  return span > 0 ? barWidth * (value_ - min_) / span : 0;
}

double ProgressIndicator::DrawnSteps() const {
  return std::round(FilledWidth(Bounds().Width()) * kDrawnStepsPerPoint);
}

void ProgressIndicator::SetMinValue(double value) {
  min_ = value;
  value_ = Clamped(value_);
  SetNeedsDisplay(true);
}

void ProgressIndicator::SetMaxValue(double value) {
  max_ = value;
  value_ = Clamped(value_);
  SetNeedsDisplay(true);
}

void ProgressIndicator::SetIndeterminate(bool indeterminate) {
  indeterminate_ = indeterminate;
  SetNeedsDisplay(true);
}

void ProgressIndicator::StartAnimation() {
  APPKIT_CHECK_MAIN_THREAD();
  if (timer_)
    return;
  // The view must already be owned by a shared_ptr here; otherwise the weak pointer starts out
  // expired and the timer's first call returns without a step.
  std::weak_ptr<View> weak = weak_from_this();
  timer_ = runloop::Main().AddTimer(kAnimationStepMs, [this, weak](runloop::TimerId id) {
    if (weak.expired())
      return;
    // The phase also advances while the bar is determinate, only without a redraw. A full sweep
    // takes 40 steps of 50 ms, or 2 seconds.
    phase_ = (phase_ + 1) % kPhasesPerSweep;
    if (indeterminate_)
      SetNeedsDisplay(true);
    (void)runloop::Main().SetTimerNextFire(id, kAnimationStepMs);
  });
}

void ProgressIndicator::StopAnimation() {
  if (!timer_)
    return;
  runloop::Main().RemoveTimer(timer_);
  timer_ = 0;
}

void ProgressIndicator::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  const gfx::Rect b = Bounds();
  const double barHeight = std::min(6.0, b.Height());
  const gfx::Rect bar(0, std::round((b.Height() - barHeight) / 2), b.Width(), barHeight);
  const double radius = barHeight / 2;
  canvas.SetFillColor(gfx::Color{0, 0, 0, 0.1});
  canvas.BeginPath();
  canvas.AddRoundedRect(bar, radius, radius);
  canvas.FillPath();
  gfx::Rect filled = bar;
  if (indeterminate_) {
    const double stripe = bar.Width() * kStripeShare;
    // Starts just left of the bar and leaves at its right end. With a width of 200 the stripe is
    // 50 wide: phase 0 puts it at -50, phase 20 at 75, and the clip hides whatever lies outside
    // the bar.
    filled.origin.x = (bar.Width() + stripe) * phase_ / kPhasesPerSweep - stripe;
    filled.size.width = stripe;
    canvas.ClipToRect(bar);
  } else {
    filled.size.width = FilledWidth(bar.Width());
  }
  if (filled.Width() <= 0)
    return;
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlAccent));
  canvas.BeginPath();
  canvas.AddRoundedRect(filled, radius, radius);
  canvas.FillPath();
}

}  // namespace appkit
