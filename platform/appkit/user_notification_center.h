#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"

class ScopedRestore;

namespace appkit {

// How the user answered a notification (the numbers are the platform's).
enum UserNotificationActivationType : int {
  kUserNotificationActivationNone = 0,
  kUserNotificationActivationContentsClicked = 1,
  kUserNotificationActivationActionButtonClicked = 2,
};

// One desktop notification as the program describes it.
struct UserNotification {
  std::string identifier;
  std::string title;
  std::string subtitle;
  std::string informativeText;
  std::shared_ptr<const gfx::Image> contentImage;  // may be null
  bool hasActionButton = false;
};

// What shows notifications on the desktop: the notification server on the session bus
// (dbus_notification_server.h), or a recording fake in tests. Ids are the server's, 0 for none.
class UserNotificationServer {
 public:
  // Told, on the main thread, what the user did with a shown notification.
  class Listener {
   public:
    // The user clicked the notification's body.
    virtual void ServerNotificationClicked(uint32_t id) = 0;
    // The user dismissed the notification.
    virtual void ServerNotificationDismissed(uint32_t id) = 0;

   protected:
    ~Listener() = default;
  };

  virtual ~UserNotificationServer() = default;
  // Shows the notification; its id, or 0 when it could not be shown.
  virtual uint32_t Show(const UserNotification& notification) = 0;
  // Takes a shown notification off the desktop; reports nothing.
  virtual void Close(uint32_t id) = 0;
  void SetListener(Listener* listener) { listener_ = listener; }

 protected:
  Listener* listener() const { return listener_; }

 private:
  Listener* listener_ = nullptr;
};

class UserNotificationCenter;

// Asked before a notification shows, told when the user clicked or dismissed one.
class UserNotificationCenterDelegate {
 public:
  virtual bool ShouldPresentNotification(UserNotificationCenter& center,
                                         const UserNotification& notification) = 0;
  virtual void DidActivateNotification(UserNotificationCenter& center,
                                       const UserNotification& notification,
                                       int activationType) = 0;
  virtual void DidDismissAlert(UserNotificationCenter& center,
                               const UserNotification& notification) = 0;

 protected:
  ~UserNotificationCenterDelegate() = default;
};

// The application's user-notification centre: delivers notifications to the desktop's server,
// keeps the delivered ones until they are removed or the user dismisses them, and tells its
// delegate about clicks and dismissals. Reports about notifications no longer delivered are
// dropped. The default centre reaches the server on the session bus on first use. Main thread
// only.
class UserNotificationCenter : private UserNotificationServer::Listener {
 public:
  static UserNotificationCenter& Default();

  void SetDelegate(UserNotificationCenterDelegate* delegate) { delegate_ = delegate; }
  UserNotificationCenterDelegate* Delegate() const { return delegate_; }

  // Delivers the notification: shown unless the delegate declines.
  void DeliverNotification(const UserNotification& notification);
  // Removes every delivered notification from the desktop and the list.
  void RemoveAllDeliveredNotifications();
  std::vector<UserNotification> DeliveredNotifications() const;

  // Makes `server` (owned by the caller) the default centre's server and empties its list, until
  // the returned restorer puts back the session-bus server.
  static ScopedRestore UseServerForTesting(UserNotificationServer* server);

 private:
  struct Delivered {
    UserNotification notification;
    uint32_t serverId = 0;
  };

  UserNotificationServer* Server();
  void ServerNotificationClicked(uint32_t id) override;
  void ServerNotificationDismissed(uint32_t id) override;
  // Takes the delivered entry with the server id out of the list; false when there is none.
  bool TakeDelivered(uint32_t id, UserNotification& out);

  UserNotificationCenterDelegate* delegate_ = nullptr;
  std::vector<Delivered> delivered_;
  std::unique_ptr<UserNotificationServer> ownServer_;
  UserNotificationServer* server_ = nullptr;
};

}  // namespace appkit
