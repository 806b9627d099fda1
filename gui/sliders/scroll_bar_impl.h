#pragma once

#include <cstdint>
#include <string_view>

#include "platform/appkit/scroller.h"

class LMacWindow;

// A stand-alone scroll bar of the toolkit: every action of the scroller is reported to the
// window under the scroll key. The minimum, maximum and thumb size are kept for the toolkit's
// use; the scroller's own value and knob proportion do not follow them. Owned by its superview;
// main thread only.
class LCocoaScrollBarImpl : public appkit::Scroller {
 public:
  LCocoaScrollBarImpl(const gfx::Rect& rect, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaScrollBarImpl"; }

  // The tag, and the scroller's action to this scroll bar.
  void setID(int id);
  void scrollBarChanged();

  int32_t minValue() const { return _minValue; }
  void setMinValue(int32_t value) { _minValue = value; }
  int32_t maxValue() const { return _maxValue; }
  void setMaxValue(int32_t value) { _maxValue = value; }
  int32_t thumbSize() const { return _thumbSize; }
  void setThumbSize(int32_t value) { _thumbSize = value; }

  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

  // The owning window object; not owned.
  LMacWindow* pWindow;

 private:
  int32_t _minValue = 0;
  int32_t _maxValue = 0;
  int32_t _thumbSize = 0;
};
