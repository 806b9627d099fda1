/*
 * Extends the platform's slider cell with a value bubble and its own tick lines. Starting and
 * stopping a drag switch the tracking flag, and a bubble update does nothing unless that flag is
 * set. The update has the knob drawn once more to refresh the recorded rectangle, then converts
 * that to screen coordinates to place the bubble.
 */
#include "gui/sliders/slider_cell_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/tooltip/tooltip_impl.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

LCocoaSliderCellImpl::LCocoaSliderCellImpl()
    : sliderValueTooltip(std::make_shared<LCocoaTooltipImpl>("", /*bubbleTipShape=*/true)) {}

LCocoaSliderCellImpl::~LCocoaSliderCellImpl() {
  // The parent window was given a raw pointer to the bubble, so the bubble is taken off it before
  // the shared pointer is released.
  sliderValueTooltip->hide();
  if (appkit::Window* parent = sliderValueTooltip->ParentWindow())
    parent->RemoveChildWindow(sliderValueTooltip.get());
}

bool LCocoaSliderCellImpl::StartTrackingAt(gfx::Point startPoint, appkit::View& controlView) {
  // Set before the platform's own start, so that a change reported from there already shows the
  // bubble.
  bTracking = true;
  return appkit::SliderCell::StartTrackingAt(startPoint, controlView);
}

void LCocoaSliderCellImpl::StopTracking(gfx::Point lastPoint,
                                        gfx::Point stopPoint,
                                        appkit::View& controlView,
                                        bool mouseIsUp) {
  // The flag stays set during the platform's stop, so a last change can still update the bubble.
  // Hiding comes last, so such an update cannot leave it on screen.
  appkit::SliderCell::StopTracking(lastPoint, stopPoint, controlView, mouseIsUp);
  bTracking = false;
  sliderValueTooltip->hide();
}

void LCocoaSliderCellImpl::DrawKnob(const gfx::Rect& knobRect) {
  appkit::SliderCell::DrawKnob(knobRect);
  setKnobBounds(knobRect);
}

void LCocoaSliderCellImpl::updatetooltip() {
  if (!bTracking)
    return;
  appkit::Slider* view = ControlView();
  appkit::Window* window = view ? view->GetWindow() : nullptr;
  sliderValueTooltip->hide();
  if (window && sliderValueTooltip->ParentWindow() != window)
    window->AddChildWindow(sliderValueTooltip.get());
  char text[32];
  std::snprintf(text, sizeof(text), "%ld", view ? view->IntegerValue() : 0L);
  sliderValueTooltip->setText(text);
  // Outside a drawing pass this only records where the knob stands.
  DrawKnob();
  gfx::Rect knob = knobBounds();
  if (view)
    knob = view->ConvertRectToView(knob, nullptr);
  if (window)
    knob = window->ConvertRectToScreen(knob);
  // Centres on the knob: a screen rectangle with X 100 and width 20 gives 110.
  sliderValueTooltip->moveToScreenPoint(gfx::Point{knob.X() + knob.Width() * 0.5, knob.Y()});
  sliderValueTooltip->show();
}

void LCocoaSliderCellImpl::DrawTickMarks() {
  gfx::Canvas* canvas = GraphicsContext();
  if (!canvas)
    return;
  const gfx::Rect bar = BarRectFlipped(true);
  const bool horizontal = bar.Width() > bar.Height();
  // The thinnest line the device draws: one device pixel.
  const gfx::AffineTransform t = canvas->GetTransform();
  const double scale = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  // The lines stand kTickGap beyond the bar, pulled back towards it where the control is too
  // short (or narrow) to hold them whole there.
  const gfx::Rect bounds = ControlView() ? ControlView()->Bounds() : gfx::Rect();
  const double start = horizontal ? std::min(bar.MaxY() + kTickGap, bounds.MaxY() - kTickLength)
                                  : std::min(bar.MaxX() + kTickGap, bounds.MaxX() - kTickLength);
  for (int i = 0; i < NumberOfTickMarks(); ++i) {
    // Supplies the position along the bar and the line's length; the position across the bar comes
    // from start instead.
    const gfx::Rect tick = RectOfTickMarkAtIndex(i);
    canvas->Save();
    canvas->SetLineWidth(scale > 0 ? 1 / scale : 1);
    // With smoothing on, a line between two pixels would blend into both and lose its exact grey.
    canvas->SetAntialias(false);
    canvas->SetStrokeColor(gfx::Color{kTickGrey, kTickGrey, kTickGrey, 1});
    canvas->BeginPath();
    if (horizontal) {
      const double x = tick.X() + tick.Width() * 0.5;
      canvas->MoveTo(gfx::Point{x, start});
      canvas->LineTo(gfx::Point{x, start + tick.Height()});
    } else {
      const double y = tick.Y() + tick.Height() * 0.5;
      canvas->MoveTo(gfx::Point{start, y});
      canvas->LineTo(gfx::Point{start + tick.Width(), y});
    }
    canvas->StrokePath();
    canvas->Restore();
  }
}
