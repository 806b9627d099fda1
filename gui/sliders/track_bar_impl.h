#pragma once

#include <cstdint>
#include <string_view>

#include "gui/sliders/slider_cell_impl.h"
#include "platform/appkit/slider.h"

class LMacWindow;

// The toolkit's slider. It reports to its window through the command keys of the view
// (command_delivery.h): the press command when the button goes down, the value command at every
// action of the slider while it tracks (and at arrow keys), the release command once the button
// is up. With showToolTip on, the value shows in a bubble at the knob while it is dragged. Made
// with 10 tick marks, drawn by its cell. Owned by its superview; main thread only.
class LCocoaTrackBarImpl : public appkit::Slider {
 public:
  // Where track bars made without a rectangle start: off the visible area until laid out.
  static constexpr gfx::Rect kDefaultRect{0, -300, 500, 20};

  LCocoaTrackBarImpl(const gfx::Rect& rect, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTrackBarImpl"; }

  void setID(int id) { SetTag(id); }
  // The slider's action: the bubble (when shown) follows the value, then the value command.
  // Nothing without a window.
  void trackBarChanged();
  bool showToolTip() const { return showToolTip_ != 0; }
  void setShowToolTip(bool on) { showToolTip_ = on ? 1 : 0; }
  LCocoaSliderCellImpl& sliderCell() const { return static_cast<LCocoaSliderCellImpl&>(Cell()); }

  // Only when enabled: the edit focus goes, the press is reported, the slider tracks the button
  // until it is up, the release is reported.
  void MouseDown(const appkit::Event& event) override;
  // Nothing while no part of it is visible.
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

  // The owning window object; not owned.
  LMacWindow* pWindow;

 private:
  int8_t showToolTip_ = 0;
};
