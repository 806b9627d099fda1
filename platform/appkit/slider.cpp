#include "platform/appkit/slider.h"

#include <cmath>
#include <string>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"

namespace appkit {
namespace {

constexpr double kStepsWithoutTicks = 20;

}  // namespace

Slider::Slider(const gfx::Rect& frame) : Control(frame) {
  SetFlipped(true);
  SetCell(std::make_unique<SliderCell>());
}

Slider::~Slider() = default;

std::string Slider::InspectionText() const {
  return std::to_string(IntegerValue());
}

void Slider::SetCell(std::unique_ptr<SliderCell> cell) {
  if (!cell)
    return;
  cell_ = std::move(cell);
  cell_->controlView_ = this;
  SetNeedsDisplay(true);
}

double Slider::KeyStep() const {
  if (keyStep_ > 0)
    return keyStep_;
  const double range = MaxValue() - MinValue();
  const int ticks = NumberOfTickMarks();
  return ticks >= 2 ? range / (ticks - 1) : range / kStepsWithoutTicks;
}

void Slider::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  cell_->DrawWithFrame(canvas, *this);
}

void Slider::MouseDown(const Event& event) {
  if (IsEnabled())
    (void)cell_->TrackMouse(event, *this);  // a lost release ends the press as well
}

void Slider::KeyDown(const Event& event) {
  double direction = 0;
  switch (event.KeyCode()) {
    case kKeyRightArrow:
    case kKeyUpArrow:
      direction = 1;
      break;
    case kKeyLeftArrow:
    case kKeyDownArrow:
      direction = -1;
      break;
    default:
      Control::KeyDown(event);
      return;
  }
  if (!IsEnabled())
    return;
  const double before = Value();
  // The value lands on the grid of steps from the minimum: one between two grid points (a
  // dragged 148) goes to the next one (150 up, 145 down), not a whole step on (153).
  constexpr double kOnGrid = 1e-6;
  const double step = KeyStep();
  const double steps = (before - MinValue()) / step;
  const double next =
      direction > 0 ? std::floor(steps + kOnGrid) + 1 : std::ceil(steps - kOnGrid) - 1;
  SetValue(MinValue() + next * step);
  if (Value() != before)
    (void)SendAction();  // a slider without a taker just moves
}

}  // namespace appkit
