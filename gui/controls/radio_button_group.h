#pragma once

#include <vector>

#include "gui/views/view_base.h"

// The container that makes radio buttons exclusive: its radio buttons are its subviews (a click
// on one turns the others off). It covers the window's view and resizes with it, so its buttons
// keep window coordinates. Disabling remembers the buttons that were already disabled and
// disables the others; enabling brings back only those. Owned by the window's view; main thread.
class LCocoaRadioButtonGroupImpl : public LCocoaViewBase {
 public:
  LCocoaRadioButtonGroupImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaRadioButtonGroupImpl"; }
  bool IsEnabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  // Clicks reach the buttons even in a window that is not key.
  bool acceptsFirstMouse() const { return true; }
  // Only the buttons take clicks; elsewhere the group lets them through to what lies below.
  appkit::View* HitTest(gfx::Point pointInSuperview) override;

 private:
  bool enabled_ = true;
  std::vector<appkit::View*> disabledChildren_;
};
