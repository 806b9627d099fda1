#include "platform/appkit/slider_cell.h"

#include <algorithm>
#include <optional>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

// A press whose release never comes (a lost grab) ends after this long.
constexpr int64_t kTrackingWaitMs = 60000;

}  // namespace

void SliderCell::SetMinValue(double value) {
  minValue_ = value;
  SetValue(value_);
}

void SliderCell::SetMaxValue(double value) {
  maxValue_ = value;
  SetValue(value_);
}

void SliderCell::SetValue(double value) {
  // A reversed range holds only its minimum.
  value_ = std::max(minValue_, std::min(value, maxValue_));
  if (controlView_)
    controlView_->SetNeedsDisplay(true);
}

void SliderCell::SetNumberOfTickMarks(int count) {
  tickMarks_ = std::max(0, count);
  if (controlView_)
    controlView_->SetNeedsDisplay(true);
}

bool SliderCell::IsVertical() const {
  return controlView_ && controlView_->Frame().Height() > controlView_->Frame().Width();
}

namespace {

// The slider's bounds seen along the bar (x) and across it (y): a vertical slider turned on its
// side, its minimum end at the start.
struct Axes {
  bool vertical;
  gfx::Rect bounds;
  double Length() const { return vertical ? bounds.Height() : bounds.Width(); }
  double Thickness() const { return vertical ? bounds.Width() : bounds.Height(); }
  // A rectangle given along/across, back in the view's coordinates (flipped).
  gfx::Rect Place(double along, double across, double length, double thickness) const {
    if (!vertical)
      return gfx::Rect(bounds.X() + along, bounds.Y() + across, length, thickness);
    return gfx::Rect(bounds.X() + across, bounds.MaxY() - along - length, thickness, length);
  }
};

// Unflips a rectangle for a caller that counts y upwards.
gfx::Rect Flip(const gfx::Rect& r, const gfx::Rect& bounds, bool flipped) {
  return flipped ? r
                 : gfx::Rect(r.X(), bounds.Y() + bounds.MaxY() - r.MaxY(), r.Width(), r.Height());
}

}  // namespace

gfx::Rect SliderCell::BarRectFlipped(bool flipped) const {
  if (!controlView_)
    return gfx::Rect();
  const Axes axes{IsVertical(), controlView_->Bounds()};
  // With tick marks the knob keeps to one side and leaves the other to them.
  const double centre = tickMarks_ > 0 ? kKnobSize / 2 : axes.Thickness() / 2;
  const gfx::Rect bar =
      axes.Place(2, centre - kBarThickness / 2, std::max(0.0, axes.Length() - 4), kBarThickness);
  return Flip(bar, axes.bounds, flipped);
}

gfx::Rect SliderCell::KnobRectFlipped(bool flipped) const {
  if (!controlView_)
    return gfx::Rect();
  const Axes axes{IsVertical(), controlView_->Bounds()};
  const double range = maxValue_ - minValue_;
  const double fraction = range > 0 ? (value_ - minValue_) / range : 0;
  const double travel = std::max(0.0, axes.Length() - kKnobSize);
  const gfx::Rect bar = BarRectFlipped(true);
  const double centre =
      axes.vertical ? bar.X() + bar.Width() / 2 - axes.bounds.X() : bar.MidY() - axes.bounds.Y();
  const gfx::Rect knob =
      axes.Place(fraction * travel, centre - kKnobSize / 2, kKnobSize, kKnobSize);
  return Flip(knob, axes.bounds, flipped);
}

gfx::Rect SliderCell::RectOfTickMarkAtIndex(int index) const {
  if (!controlView_ || index < 0 || index >= tickMarks_)
    return gfx::Rect();
  const Axes axes{IsVertical(), controlView_->Bounds()};
  const double travel = std::max(0.0, axes.Length() - kKnobSize);
  const double centre =
      kKnobSize / 2 + (tickMarks_ > 1 ? travel * index / (tickMarks_ - 1) : travel / 2);
  return axes.Place(centre - kTickWidth / 2, kKnobSize + 1, kTickWidth, kTickLength);
}

void SliderCell::DrawWithFrame(gfx::Canvas& canvas, View& /*controlView*/) {
  context_ = &canvas;
  DrawBarInside(BarRectFlipped(true), true);
  if (tickMarks_ > 0)
    DrawTickMarks();
  DrawKnob();
  context_ = nullptr;
}

void SliderCell::DrawBarInside(const gfx::Rect& rect, bool /*flipped*/) {
  if (!context_)
    return;
  gfx::Canvas& canvas = *context_;
  const double radius = kBarThickness / 2;
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.BeginPath();
  canvas.AddRoundedRect(rect, radius, radius);
  canvas.FillPath();
  // The part from the minimum end to the knob in the accent colour.
  const gfx::Rect knob = KnobRectFlipped(true);
  const gfx::Rect filled =
      IsVertical() ? gfx::Rect(rect.X(), knob.MidY(), rect.Width(), rect.MaxY() - knob.MidY())
                   : gfx::Rect(rect.X(), rect.Y(), knob.MidX() - rect.X(), rect.Height());
  if (filled.Width() > 0 && filled.Height() > 0 && controlView_ && controlView_->IsEnabled()) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kControlAccent));
    canvas.BeginPath();
    canvas.AddRoundedRect(filled, radius, radius);
    canvas.FillPath();
  }
}

void SliderCell::DrawKnob() {
  DrawKnob(KnobRectFlipped(true));
}

void SliderCell::DrawKnob(const gfx::Rect& knobRect) {
  if (!context_)
    return;
  gfx::Canvas& canvas = *context_;
  const gfx::Rect knob = knobRect.Inset(0.5, 0.5);
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  canvas.FillEllipseInRect(knob);
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  canvas.StrokeEllipseInRect(knob);
}

void SliderCell::DrawTickMarks() {
  if (!context_)
    return;
  gfx::Canvas& canvas = *context_;
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlShadow));
  for (int i = 0; i < tickMarks_; ++i)
    canvas.FillRect(RectOfTickMarkAtIndex(i));
}

double SliderCell::ValueAtPoint(gfx::Point point) const {
  const Axes axes{IsVertical(), controlView_->Bounds()};
  const double travel = axes.Length() - kKnobSize;
  if (travel <= 0)
    return minValue_;
  // Along the bar from its minimum end (the bottom of a vertical slider).
  const double along = axes.vertical ? axes.bounds.MaxY() - point.y : point.x - axes.bounds.X();
  const double fraction = std::clamp((along - grabOffset_ - kKnobSize / 2) / travel, 0.0, 1.0);
  return minValue_ + fraction * (maxValue_ - minValue_);
}

void SliderCell::MoveToPoint(gfx::Point point) {
  SetValue(ValueAtPoint(point));
}

bool SliderCell::StartTrackingAt(gfx::Point startPoint, View& /*controlView*/) {
  // A press on the knob drags it from where it was taken; elsewhere the knob jumps to the point.
  const gfx::Rect knob = KnobRectFlipped(true);
  grabOffset_ = 0;
  if (knob.Contains(startPoint))
    grabOffset_ = IsVertical() ? knob.MidY() - startPoint.y : startPoint.x - knob.MidX();
  MoveToPoint(startPoint);
  return true;
}

bool SliderCell::ContinueTracking(gfx::Point /*lastPoint*/,
                                  gfx::Point currentPoint,
                                  View& /*controlView*/) {
  MoveToPoint(currentPoint);
  return true;
}

void SliderCell::StopTracking(gfx::Point /*lastPoint*/,
                              gfx::Point /*stopPoint*/,
                              View& /*controlView*/,
                              bool /*mouseIsUp*/) {
  grabOffset_ = 0;
}

bool SliderCell::TrackMouse(const Event& event, View& controlView) {
  std::shared_ptr<View> hold = controlView.shared_from_this();
  const double startValue = value_;
  gfx::Point last = controlView.ConvertPointFromView(event.LocationInWindow(), nullptr);
  double sent = value_;
  // Sends the action for a changed value: at every change while continuous, else once at the end.
  auto report = [&](bool atEnd) {
    if (value_ == sent || (!continuous_ && !atEnd) || !controlView_)
      return;
    sent = value_;
    (void)controlView_->SendAction();  // a slider without a taker just moves
  };
  bool tracking = StartTrackingAt(last, controlView);
  if (tracking)
    report(false);
  Application& app = Application::Shared();
  const EventMask mask = kLeftMouseDraggedMask | kLeftMouseUpMask;
  while (std::optional<Event> next = app.NextEventMatchingMask(mask, kTrackingWaitMs, true)) {
    const gfx::Point at = controlView.ConvertPointFromView(next->LocationInWindow(), nullptr);
    if (next->Type() == EventType::kLeftMouseUp) {
      StopTracking(last, at, controlView, true);
      sent = continuous_ ? sent : startValue;
      report(true);
      return true;
    }
    if (tracking) {
      tracking = ContinueTracking(last, at, controlView);
      report(false);
    }
    last = at;
  }
  StopTracking(last, last, controlView, false);
  return false;
}

}  // namespace appkit
