/*
 * Turns a value and a proportion, both kept within 0 to 1, into a knob's place in a slot, and
 * mouse input back into a value. Drawing, hit testing and dragging work from the same knob
 * rectangle, so they agree on where the knob is. A press either pages or starts a drag, which goes
 * on until the release; paging and dragging set the value first and then send the action.
 */
#include "platform/appkit/scroller.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

constexpr double kMinKnobLength = 18;

}  // namespace

Scroller::Scroller(const gfx::Rect& frame) : Control(frame) {
  SetFlipped(true);
}

void Scroller::SetValue(double value) {
  value_ = std::clamp(value, 0.0, 1.0);
  SetNeedsDisplay(true);
}

void Scroller::SetKnobProportion(double proportion) {
  proportion_ = std::clamp(proportion, 0.0, 1.0);
  SetNeedsDisplay(true);
}

gfx::Rect Scroller::KnobRect() const {
  const double slot = SlotLength();
  // A slot of 100 with proportion 0.1 would give 10, raised to 18; a slot shorter than 18 is
  // filled whole.
  const double length = std::min(slot, std::max(kMinKnobLength, slot * proportion_));
  const double start = (slot - length) * value_;
  const gfx::Rect b = Bounds();
  return IsVertical() ? gfx::Rect(b.X(), b.Y() + start, b.Width(), length)
                      : gfx::Rect(b.X() + start, b.Y(), length, b.Height());
}

ScrollerPart Scroller::TestPart(gfx::Point local) const {
  // At proportion 1 there is nothing to scroll, and DrawRect leaves the knob out as well.
  if (!Bounds().Contains(local) || !IsEnabled() || proportion_ >= 1)
    return ScrollerPart::kNoPart;
  const gfx::Rect knob = KnobRect();
  if (knob.Contains(local))
    return ScrollerPart::kKnob;
  const double along = Along(local);
  const double knobStart = IsVertical() ? knob.Y() : knob.X();
  return along < knobStart ? ScrollerPart::kDecrementPage : ScrollerPart::kIncrementPage;
}

void Scroller::MouseDown(const Event& event) {
  const gfx::Point local = ConvertPointFromView(event.LocationInWindow(), nullptr);
  hitPart_ = TestPart(local);
  switch (hitPart_) {
    case ScrollerPart::kKnob:
      dragging_ = true;
      // Remembered so that the knob stays put under the pointer instead of jumping its start
      // there.
      grabOffset_ = Along(local) - (IsVertical() ? KnobRect().Y() : KnobRect().X());
      return;
    case ScrollerPart::kDecrementPage:
    case ScrollerPart::kIncrementPage: {
      const double step = std::max(proportion_, 0.0);
      SetValue(value_ + (hitPart_ == ScrollerPart::kIncrementPage ? step : -step));
      (void)SendAction();  // a scroller without a taker just moves
      return;
    }
    default:
      return;
  }
}

void Scroller::MouseDragged(const Event& event) {
  if (!dragging_)
    return;
  const gfx::Point local = ConvertPointFromView(event.LocationInWindow(), nullptr);
  const gfx::Rect knob = KnobRect();
  const double travel = SlotLength() - (IsVertical() ? knob.Height() : knob.Width());
  // A knob that fills the slot has nowhere to go, and the division below needs a travel above
  // zero.
  if (travel <= 0)
    return;
  hitPart_ = ScrollerPart::kKnob;
  // In a slot of 200 with a knob of 50 the travel is 150: a pointer at 100 that grabbed the knob
  // 10 in gives 90 / 150 = 0.6. Past either end SetValue clamps.
  SetValue((Along(local) - grabOffset_) / travel);
  (void)SendAction();  // a scroller without a taker just moves
}

void Scroller::MouseUp(const Event& /*event*/) {
  dragging_ = false;
}

void Scroller::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  canvas.SetFillColor(gfx::Color{0.98, 0.98, 0.98, 1});
  canvas.FillRect(Bounds());
  canvas.SetFillColor(GetSystemColor(SystemColor::kSeparator));
  canvas.FillRect(IsVertical() ? gfx::Rect(0, 0, 1, Bounds().Height())
                               : gfx::Rect(0, 0, Bounds().Width(), 1));
  if (!IsEnabled() || proportion_ >= 1)
    return;
  const gfx::Rect knob = KnobRect().Inset(3, 3);
  const double radius = std::min(knob.Width(), knob.Height()) / 2;
  canvas.SetFillColor(gfx::Color{0.5, 0.5, 0.5, dragging_ ? 0.9 : 0.6});
  canvas.BeginPath();
  canvas.AddRoundedRect(knob, radius, radius);
  canvas.FillPath();
}

}  // namespace appkit
