#pragma once

#include <memory>

#include "platform/appkit/slider_cell.h"

class LCocoaTooltipImpl;

// The cell of the toolkit's sliders. While the knob is dragged (bTracking) it can show the
// slider's whole-number value in a bubble at the knob (updatetooltip, asked by the track bar at
// each change), hidden when the drag ends. It remembers where it last drew the knob and draws
// its own tick marks: thin grey lines 6 points beyond the bar. Owned by its slider; main thread
// only.
class LCocoaSliderCellImpl : public appkit::SliderCell {
 public:
  // Where tick lines start beyond the bar, in points, and their grey.
  static constexpr double kTickGap = 6;
  static constexpr double kTickGrey = 64.0 / 255.0;

  LCocoaSliderCellImpl();
  ~LCocoaSliderCellImpl() override;

  bool StartTrackingAt(gfx::Point startPoint, appkit::View& controlView) override;
  void StopTracking(gfx::Point lastPoint,
                    gfx::Point stopPoint,
                    appkit::View& controlView,
                    bool mouseIsUp) override;
  using appkit::SliderCell::DrawKnob;
  // Draws as the platform does and records the rectangle.
  void DrawKnob(const gfx::Rect& knobRect) override;
  void DrawTickMarks() override;
  // Puts the bubble at the knob with the current value; only while tracking.
  void updatetooltip();

  const gfx::Rect& knobBounds() const { return _knobBounds; }
  void setKnobBounds(const gfx::Rect& rect) { _knobBounds = rect; }
  LCocoaTooltipImpl* valueTooltip() const { return sliderValueTooltip.get(); }
  bool isTracking() const { return bTracking; }

 private:
  std::shared_ptr<LCocoaTooltipImpl> sliderValueTooltip;
  bool bTracking = false;
  gfx::Rect _knobBounds;
};
