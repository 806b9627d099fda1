#pragma once

#include "gui/dialogs/dialog_window.h"

class LKeyHandler;

// The web view control of a web window.
constexpr int kWebViewControlId = 1000;

// A window around a web view control (kWebViewControlId), such as a sign-in window: the control
// fills the client area above the status strip; when the window goes, its key handler is
// detached, its resize handler cleared and its placement saved under its name. Main thread only.
class LWebViewWindow : public LDialogWindow {
 public:
  void ArrangeControls(int x, int y, int width, int height) override;
  void OnDestroy() override;

  LKeyHandler* keyHandler = nullptr;  // attached by the window's maker; may be null
};
