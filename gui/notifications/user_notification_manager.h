#pragma once

#include <memory>
#include <string>

#include "platform/appkit/user_notification_center.h"
#include "platform/runloop/run_loop.h"

class LNotificationMainWindow;

// The one desktop notification of the main window at a time: a new one removes the one before,
// each removes itself after its time-out, and the user's click (activation type 1) or dismissal
// (type 2) reaches the main window on a later pass of the main loop, while the main window can
// still take it. The manager is the default notification centre's delegate. Main thread only.
class LUserNotificationManager : public appkit::UserNotificationCenterDelegate {
 public:
  // Activation types as the main window gets them.
  static constexpr int kActivationContentsClicked = 1;
  static constexpr int kActivationDismissed = 2;

  // `mainWindow` may be null: then no activation is reported.
  explicit LUserNotificationManager(LNotificationMainWindow* mainWindow);
  ~LUserNotificationManager();
  LUserNotificationManager(const LUserNotificationManager&) = delete;
  LUserNotificationManager& operator=(const LUserNotificationManager&) = delete;

  // Removes the current notification and delivers a new one (identifier
  // "LNOTIFICATION_Tarvel_<n>", n counting every notification of the process), removed again
  // after `timeoutSeconds`.
  void SendNotification(const std::string& text,
                        const std::string& title,
                        const std::string& subtitle,
                        std::shared_ptr<const gfx::Image> image,
                        double timeoutSeconds);
  // Stops the removal timer, drops the current notification and removes every delivered one.
  void RemoveNotification();
  // The current notification's identifier; empty when there is none.
  std::string CurrentIdentifier() const;

  // The centre's delegate calls: notifications are shown also while the program is in front.
  bool ShouldPresentNotification(appkit::UserNotificationCenter& center,
                                 const appkit::UserNotification& notification) override;
  void DidActivateNotification(appkit::UserNotificationCenter& center,
                               const appkit::UserNotification& notification,
                               int activationType) override;
  void DidDismissAlert(appkit::UserNotificationCenter& center,
                       const appkit::UserNotification& notification) override;

  // Reports the activation on a later pass (nothing without a main window) and removes the
  // notification.
  void ScheduleHandleActivation(int activationType);
  // Calls the main window's report for the type while its view is attached (in a superview, or
  // a shown window's content view) and it is not closing; other types do nothing.
  void HandleActivation(int activationType);

 private:
  void StopTimer();

  LNotificationMainWindow* mainWindow_ = nullptr;
  runloop::TimerId removalTimer_{};
  bool timerInstalled_ = false;
  std::unique_ptr<appkit::UserNotification> current_;
  // Tells posted activations whether the manager still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
