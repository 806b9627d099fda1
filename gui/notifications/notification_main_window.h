#pragma once

namespace appkit {
class View;
}

// What the desktop notifications need of the main window, which owns their manager: its two
// reports and what tells whether it can still take them (its view and its closing flag). Main
// thread.
class LNotificationMainWindow {
 public:
  // The user clicked the notification's body.
  virtual void OnNotificationClicked() = 0;
  // The user dismissed the notification.
  virtual void OnNotificationDismissed() = 0;
  virtual appkit::View* GetNotificationView() = 0;
  virtual bool IsClosing() = 0;

 protected:
  ~LNotificationMainWindow() = default;
};
