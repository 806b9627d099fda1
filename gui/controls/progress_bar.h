#pragma once

#include "gui/views/key_equivalents.h"
#include "platform/appkit/progress_indicator.h"

// The progress bar of a dialog: a value on 0..100, or indeterminate with its stripe animated. Its
// tag is the control id; it is flipped like the toolkit's other views. Owned by the window's
// view; main thread only.
class LCocoaProgressBarImpl : public appkit::ProgressIndicator {
 public:
  explicit LCocoaProgressBarImpl(const gfx::Rect& frame) : appkit::ProgressIndicator(frame) {
    SetFlipped(true);
  }
  const char* ClassName() const override { return "LCocoaProgressBarImpl"; }
  void setDoubleValue(double value) { SetDoubleValue(value); }
  double doubleValue() const { return DoubleValue(); }
  // Indeterminate bars animate; determinate ones stand still.
  void enableIndeterminate(bool on) {
    SetIndeterminate(on);
    if (on)
      StartAnimation();
    else
      StopAnimation();
  }
  bool indeterminate() const { return IsIndeterminate(); }
  // A click on the bar ends the editing of a text field first.
  void MouseDown(const appkit::Event& event) override {
    LoseEditControlFocus(*this);
    appkit::ProgressIndicator::MouseDown(event);
  }
};
