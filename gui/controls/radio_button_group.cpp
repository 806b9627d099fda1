/*
 * Switches the child views off and on together while preserving those that were off by themselves.
 * SetEnabled records these when disabling and skips them when enabling, then drops the record.
 */
#include "gui/controls/radio_button_group.h"

#include <algorithm>

LCocoaRadioButtonGroupImpl::LCocoaRadioButtonGroupImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaViewBase(frame, window) {}

void LCocoaRadioButtonGroupImpl::SetEnabled(bool enabled) {
  // A repeated disable would find every child disabled and record them all, and enabling would
  // then bring back none.
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  if (!enabled) {
    disabledChildren_.clear();
    for (const auto& child : Subviews()) {
      if (!child->IsEnabled())
        disabledChildren_.push_back(child.get());
      else
        child->SetEnabled(false);
    }
  } else {
    for (const auto& child : Subviews()) {
      if (std::find(disabledChildren_.begin(), disabledChildren_.end(), child.get()) ==
          disabledChildren_.end())
        child->SetEnabled(true);
    }
    disabledChildren_.clear();
  }
  SetNeedsDisplay(true);
}

appkit::View* LCocoaRadioButtonGroupImpl::HitTest(gfx::Point pointInSuperview) {
  appkit::View* hit = LCocoaViewBase::HitTest(pointInSuperview);
  return hit == this ? nullptr : hit;
}
