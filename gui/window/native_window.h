#pragma once

#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"

// The native windows that window objects make: a document window, or a panel that can be kept
// top-most and can close itself when it loses the focus. Keys go to the content view's key
// handling first. A disabled window does not become key unless forced. A plain space is no key
// equivalent of the window's controls; a focused text control gets it as typed. Owned by their
// window object; main thread only.
class LCocoaWindowImpl : public appkit::Window {
 public:
  using appkit::Window::Window;
  const char* ClassName() const override { return "LCocoaWindowImpl"; }
  bool IsOpaque() const { return true; }
  bool CanBecomeKeyWindow() const override;
  bool CanBecomeMainWindow() const override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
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
  ~LCocoaPanelImpl() override;
  const char* ClassName() const override { return "LCocoaPanelImpl"; }
  bool IsOpaque() const { return true; }
  // Forced: yes. A panel without title bar and resize border: exactly when enabled. Otherwise
  // not while disabled, else as any panel.
  bool CanBecomeKeyWindow() const override;
  bool CanBecomeMainWindow() const override;
  // Also while it closes on losing the focus (a pop-up of the modal window).
  bool WorksWhenModal() const override;
  // As the document window's; besides, a Command key that nothing took while a text field or text
  // view is first responder is taken here, so that it does not reach the main menu.
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void KeyDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;
  // On: remembers the level and rises to the pop-up menu level. Off: back to the remembered
  // level, or the floating level when none was remembered.
  void setAutoCloseOnFocusLost(bool on);
  // A floating panel that is visible when the application goes to the background drops to the
  // normal level (staying in front) and floats again when the application comes back; one in
  // full screen is left alone.
  void SetFloatingPanel(bool floating) override;
  // Whether the window services keep the panel above others (the flag only).
  bool isTopMost() const { return topMost_; }
  void setIsTopMost(bool topMost) { topMost_ = topMost; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool forceKey = false;
  bool closesOnFocusLoss = false;

 private:
  void RemoveActivationObservers();

  bool wasVisible_ = false;
  appkit::ObserverId deactivationObserver_ = 0;
  appkit::ObserverId activationObserver_ = 0;
  int nonAutoCloseLevel_ = 0;
  bool enabled_ = true;
  bool topMost_ = false;
};
