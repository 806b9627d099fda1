#pragma once

#include "platform/appkit/stepper.h"

// The up-down control's stepper: the platform's stepper under the toolkit's class name, with no
// behaviour of its own. Main thread only.
class LCocoaStepperImpl : public appkit::Stepper {
 public:
  using appkit::Stepper::Stepper;
  const char* ClassName() const override { return "LCocoaStepperImpl"; }
};
