#pragma once

#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"

// The native windows that window objects make: a document window, or a panel that can be kept
// top-most and can close itself when it loses the focus. Owned by their window object; main
// thread only.
class LCocoaWindowImpl : public appkit::Window {
 public:
  using appkit::Window::Window;
  const char* ClassName() const override { return "LCocoaWindowImpl"; }
};

class LCocoaPanelImpl : public appkit::Panel {
 public:
  using appkit::Panel::Panel;
  const char* ClassName() const override { return "LCocoaPanelImpl"; }

  bool topMost = false;
  bool closesOnFocusLoss = false;
};
