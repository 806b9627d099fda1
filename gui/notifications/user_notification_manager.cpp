/*
 * Keeps at most one desktop notification alive and passes the user's answer to the main window.
 * Sending first clears the old notification and its timer, then delivers the new one and starts a
 * timer that ends in the same RemoveNotification. Clicks and dismissals come in through the
 * delegate methods, which post HandleActivation to the main loop and remove the notification at
 * once. The posted report holds a weak reference to alive_, while the timer holds a bare pointer
 * and so must be stopped before the manager goes.
 */
#include "gui/notifications/user_notification_manager.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "gui/binding/view_binding.h"
#include "gui/notifications/notification_main_window.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr char kIdentifierFormat[] = "LNOTIFICATION_%s_%lu";
constexpr char kProductName[] = "Tarvel";

// Numbers the notifications of the process.
unsigned long g_notificationCounter = 0;

}  // namespace

LUserNotificationManager::LUserNotificationManager(LNotificationMainWindow* mainWindow)
    : mainWindow_(mainWindow) {
  // A manager built later replaces this one as delegate.
  appkit::UserNotificationCenter::Default().SetDelegate(this);
}

LUserNotificationManager::~LUserNotificationManager() {
  StopTimer();
  appkit::UserNotificationCenter& center = appkit::UserNotificationCenter::Default();
  // Another manager may have taken the role since, and its registration must stay.
  if (center.Delegate() == this)
    center.SetDelegate(nullptr);
}

void LUserNotificationManager::StopTimer() {
  // The flag, not the id, says whether there is a timer to remove, so calling this repeatedly does
  // no harm.
  if (timerInstalled_)
    runloop::Main().RemoveTimer(removalTimer_);
  timerInstalled_ = false;
}

void LUserNotificationManager::SendNotification(const std::string& text,
                                                const std::string& title,
                                                const std::string& subtitle,
                                                std::shared_ptr<const gfx::Image> image,
                                                double timeoutSeconds) {
  APPKIT_CHECK_MAIN_THREAD();
  ++g_notificationCounter;
  // This must come before the new delivery: it clears every delivered notification and stops the
  // old timer, which would otherwise remove the new notification too early.
  RemoveNotification();
  auto notification = std::make_unique<appkit::UserNotification>();
  notification->informativeText = text;
  notification->title = title;
  notification->subtitle = subtitle;
  notification->contentImage = std::move(image);
  notification->hasActionButton = false;
  char identifier[64];
  std::snprintf(identifier, sizeof identifier, kIdentifierFormat, kProductName,
                g_notificationCounter);
  notification->identifier = identifier;
  current_ = std::move(notification);
  appkit::UserNotificationCenter::Default().DeliverNotification(*current_);
  // Rounds to the nearest millisecond: 15 seconds give 15000, and 0.0016 seconds give 2 rather
  // than 1.
  const auto delayMs = static_cast<int64_t>(std::llround(timeoutSeconds * 1000.0));
  removalTimer_ =
      runloop::Main().AddTimer(delayMs, [this](runloop::TimerId) { RemoveNotification(); });
  timerInstalled_ = true;
}

void LUserNotificationManager::RemoveNotification() {
  APPKIT_CHECK_MAIN_THREAD();
  StopTimer();
  current_.reset();
  appkit::UserNotificationCenter::Default().RemoveAllDeliveredNotifications();
}

std::string LUserNotificationManager::CurrentIdentifier() const {
  return current_ ? current_->identifier : std::string();
}

bool LUserNotificationManager::ShouldPresentNotification(appkit::UserNotificationCenter&,
                                                         const appkit::UserNotification&) {
  return true;
}

void LUserNotificationManager::DidActivateNotification(appkit::UserNotificationCenter&,
                                                       const appkit::UserNotification&,
                                                       int activationType) {
  ScheduleHandleActivation(activationType);
}

void LUserNotificationManager::DidDismissAlert(appkit::UserNotificationCenter&,
                                               const appkit::UserNotification&) {
  ScheduleHandleActivation(kActivationDismissed);
}

void LUserNotificationManager::ScheduleHandleActivation(int activationType) {
  // Returns before the removal as well, so without a main window the current notification is kept
  // until its time-out or the next send.
  if (!mainWindow_)
    return;
  // Only the type is carried over, because the notification itself is dropped below before the
  // report runs.
  runloop::Main().Post([alive = std::weak_ptr<int>(alive_), this, activationType] {
    if (alive.lock())
      HandleActivation(activationType);
  });
  RemoveNotification();
}

void LUserNotificationManager::HandleActivation(int activationType) {
  APPKIT_CHECK_MAIN_THREAD();
  // A window's content view counts as in a superview (IsViewAttached).
  if (!mainWindow_ || !IsViewAttached(mainWindow_->GetNotificationView()) ||
      mainWindow_->IsClosing())
    return;
  // Any other activation type falls through without a report, although its notification has been
  // removed all the same.
  if (activationType == kActivationContentsClicked)
    mainWindow_->OnNotificationClicked();
  else if (activationType == kActivationDismissed)
    mainWindow_->OnNotificationDismissed();
}
