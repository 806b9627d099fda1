#pragma once

#include "platform/appkit/control.h"

namespace appkit {

// The parts of a scroller, numbered as the platform numbers them.
enum class ScrollerPart : int {
  kNoPart = 0,
  kDecrementPage = 1,
  kKnob = 2,
  kIncrementPage = 3,
  kDecrementLine = 4,
  kIncrementLine = 5,
  kKnobSlot = 6,
};

// A scroll bar: a knob in a slot. Its value runs from 0 (top or left) to 1 (bottom or right)
// and the knob's length is the knob proportion of the slot. A click in the slot pages (the value
// moves by the proportion), dragging the knob moves the value with the pointer; each change
// sends the action, with HitPart() telling what was hit. Vertical when taller than wide. Main
// thread only.
class Scroller : public Control {
 public:
  explicit Scroller(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "Scroller"; }

  bool IsVertical() const { return Frame().Height() >= Frame().Width(); }
  double Value() const { return value_; }
  void SetValue(double value);
  double KnobProportion() const { return proportion_; }
  void SetKnobProportion(double proportion);
  // The part the last press hit.
  ScrollerPart HitPart() const { return hitPart_; }
  // The part under a point in the scroller's coordinates.
  ScrollerPart TestPart(gfx::Point local) const;
  gfx::Rect KnobRect() const;

  void MouseDown(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void MouseUp(const Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  double Along(gfx::Point local) const { return IsVertical() ? local.y : local.x; }
  double SlotLength() const { return IsVertical() ? Bounds().Height() : Bounds().Width(); }

  double value_ = 0;
  double proportion_ = 1;
  ScrollerPart hitPart_ = ScrollerPart::kNoPart;
  bool dragging_ = false;
  double grabOffset_ = 0;  // pointer to knob start, along the slot
};

}  // namespace appkit
