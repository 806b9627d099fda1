#pragma once

#include <string>

#include "gui/notifications/user_notification_manager.h"

// The main window's desktop notifications: it holds one of these (with its manager) and sends
// through it. Main thread only.
class LUserNotifications {
 public:
  // The time-out of SendText.
  static constexpr double kTextTimeoutSeconds = 15;

  explicit LUserNotifications(LNotificationMainWindow* mainWindow) : manager(mainWindow) {}

  // Sends text and title with an empty subtitle and, for an id of 1 or more, the resource image
  // of that id; removed after `timeoutSeconds`.
  void Send(const std::string& text, const std::string& title, int imageId, double timeoutSeconds);
  // Sends the text alone (empty title and subtitle, no image) for kTextTimeoutSeconds.
  void SendText(const std::string& text);
  // Removes the current notification.
  void Remove();

  LUserNotificationManager manager;
};
