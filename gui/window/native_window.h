#pragma once

#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"

// The native windows that window objects make: a document window, or a panel that can be kept
// top-most and can close itself when it loses the focus. Keys go to the content view's key
// handling first. A disabled window does not become key unless forced. Owned by their window
// object; main thread only.
class LCocoaWindowImpl : public appkit::Window {
 public:
  using appkit::Window::Window;
  const char* ClassName() const override { return "LCocoaWindowImpl"; }
  bool IsOpaque() const { return true; }
  bool CanBecomeKeyWindow() const override;
  bool CanBecomeMainWindow() const override;
  void KeyDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Makes the window able to become key and main whatever else holds.
  bool forceKey = false;

 private:
  bool enabled_ = true;
};

class LCocoaPanelImpl : public appkit::Panel {
 public:
  using appkit::Panel::Panel;
  const char* ClassName() const override { return "LCocoaPanelImpl"; }
  bool IsOpaque() const { return true; }
  // Forced: yes. A panel without title bar and resize border: exactly when enabled. Otherwise
  // not while disabled, else as any panel.
  bool CanBecomeKeyWindow() const override;
  bool CanBecomeMainWindow() const override;
  // Also while it closes on losing the focus (a pop-up of the modal window).
  bool WorksWhenModal() const override;
  void KeyDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;
  // On: remembers the level and rises to the pop-up menu level. Off: back to the remembered
  // level, or the floating level when none was remembered.
  void setAutoCloseOnFocusLost(bool on);

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool forceKey = false;
  bool topMost = false;
  bool closesOnFocusLoss = false;

 private:
  bool enabled_ = true;
  int nonAutoCloseLevel_ = 0;
};
