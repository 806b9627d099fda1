/*
 * Passes notifications to a desktop server and matches the server's later reports to them by id.
 * Delivery asks the delegate, shows the notification if allowed, and records it with the id the
 * server gave. Clicks and dismissals come back through the listener interface and are looked up in
 * that same list, so a report without a matching entry has no effect.
 */
#include "platform/appkit/user_notification_center.h"

#include <utility>

#include "platform/appkit/dbus_notification_server.h"
#include "platform/appkit/main_thread.h"
#include "platform/testing/scoped_restore.h"

namespace appkit {

UserNotificationCenter& UserNotificationCenter::Default() {
  // Allocated once and not deleted, so references to it stay valid during program exit.
  static UserNotificationCenter* center = new UserNotificationCenter();
  return *center;
}

UserNotificationServer* UserNotificationCenter::Server() {
  // While no connection exists, each call tries again, so a failed attempt is not final.
  if (!server_) {
    ownServer_ = DBusNotificationServer::ConnectSessionBus();
    server_ = ownServer_.get();
    if (server_)
      server_->SetListener(this);
  }
  return server_;
}

void UserNotificationCenter::DeliverNotification(const UserNotification& notification) {
  APPKIT_CHECK_MAIN_THREAD();
  Delivered entry{notification, 0};
  if (!delegate_ || delegate_->ShouldPresentNotification(*this, notification)) {
    if (UserNotificationServer* server = Server())
      entry.serverId = server->Show(notification);
  }
  // Recorded even when declined or not shown; the id then stays 0.
  delivered_.push_back(std::move(entry));
}

void UserNotificationCenter::RemoveAllDeliveredNotifications() {
  APPKIT_CHECK_MAIN_THREAD();
  // The list is emptied before the first Close, so nothing counts as delivered while the server is
  // being called.
  std::vector<Delivered> removed = std::exchange(delivered_, {});
  for (const Delivered& entry : removed)
    if (entry.serverId != 0 && server_)
      server_->Close(entry.serverId);
}

std::vector<UserNotification> UserNotificationCenter::DeliveredNotifications() const {
  std::vector<UserNotification> out;
  for (const Delivered& entry : delivered_)
    out.push_back(entry.notification);
  return out;
}

bool UserNotificationCenter::TakeDelivered(uint32_t id, UserNotification& out) {
  for (auto it = delivered_.begin(); it != delivered_.end(); ++it) {
    // Several unshown entries may share id 0, so 0 must not match.
    if (id != 0 && it->serverId == id) {
      out = std::move(it->notification);
      delivered_.erase(it);
      return true;
    }
  }
  return false;
}

void UserNotificationCenter::ServerNotificationClicked(uint32_t id) {
  // A clicked notification stays delivered until it is removed.
  for (const Delivered& entry : delivered_) {
    if (id != 0 && entry.serverId == id) {
      // A copy, because the delegate may remove notifications during the call and destroy the
      // entry. Returning straight afterwards keeps the loop off a changed list.
      const UserNotification notification = entry.notification;
      if (delegate_)
        delegate_->DidActivateNotification(*this, notification,
                                           kUserNotificationActivationContentsClicked);
      return;
    }
  }
}

void UserNotificationCenter::ServerNotificationDismissed(uint32_t id) {
  UserNotification notification;
  if (TakeDelivered(id, notification) && delegate_)
    delegate_->DidDismissAlert(*this, notification);
}

ScopedRestore UserNotificationCenter::UseServerForTesting(UserNotificationServer* server) {
  UserNotificationCenter& center = Default();
  UserNotificationServer* previous = center.server_;
  center.delivered_.clear();
  center.server_ = server;
  if (server)
    server->SetListener(&center);
  return ScopedRestore([previous] {
    UserNotificationCenter& center = Default();
    // Ids belong to the server that gave them, so entries must not survive the switch.
    center.delivered_.clear();
    center.server_ = previous;
  });
}

}  // namespace appkit
