#pragma once

#include <memory>

namespace appkit {
class View;
}
class LInpDevDevice;

// The "Controller Setup Wizard": connect the controller, choose it from the controllers found,
// see its properties, learn its buttons, then map them to commands. It works on a device of its
// own. When it finishes, that device replaces `*device` and the answer is true; cancelled, its
// device is destroyed and `*device` stays. Runs modally over the window of `ownerView`; main
// thread only.
bool RunControllerSetupWizard(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>* device);
