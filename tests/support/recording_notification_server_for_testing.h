#pragma once

#include <cstdint>
#include <vector>

#include "platform/appkit/user_notification_center.h"

namespace appkit {

// For tests: a notification server that records what it is asked to show and close, numbering
// the shown ones from 1, and lets the test play the user's click or dismissal.
class RecordingNotificationServerForTesting : public UserNotificationServer {
 public:
  uint32_t Show(const UserNotification& notification) override {
    shown.push_back(notification);
    return static_cast<uint32_t>(shown.size());
  }
  void Close(uint32_t id) override { closed.push_back(id); }

  void ClickBody(uint32_t id) { listener()->ServerNotificationClicked(id); }
  void DismissByUser(uint32_t id) { listener()->ServerNotificationDismissed(id); }

  std::vector<UserNotification> shown;
  std::vector<uint32_t> closed;
};

}  // namespace appkit
