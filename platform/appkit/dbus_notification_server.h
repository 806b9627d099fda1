#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/user_notification_center.h"
#include "platform/runloop/run_loop.h"

typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;

namespace appkit {

// The name under which notifications of this program appear.
inline constexpr char kNotificationApplicationName[] = "Tarvel";

// The desktop's notification server (org.freedesktop.Notifications) reached over a private
// connection to a D-Bus bus, watched on the main run loop. Notify carries the one action
// "default" (a click on the body, no button), and the body is escaped as markup when the server
// offers "body-markup". A server's ActionInvoked "default" reports a click; NotificationClosed
// with reason 2 (dismissed by the user) reports a dismissal; the other reasons (expired, closed by
// us) report nothing. Signals are taken only from the server that answered our Notify. Main thread
// only.
class DBusNotificationServer : public UserNotificationServer {
 public:
  // The session bus named by DBUS_SESSION_BUS_ADDRESS; null when there is none or it refuses us.
  static std::unique_ptr<DBusNotificationServer> ConnectSessionBus();
  // The bus at `address`; null when it cannot be reached.
  static std::unique_ptr<DBusNotificationServer> Connect(const std::string& address);
  ~DBusNotificationServer() override;

  uint32_t Show(const UserNotification& notification) override;
  void Close(uint32_t id) override;

 private:
  // What a signal reported, delivered once the connection's dispatch has finished.
  struct Report {
    uint32_t id = 0;
    bool clicked = false;  // else dismissed
  };

  explicit DBusNotificationServer(DBusConnection* connection);
  // Reads what the connection has received and dispatches it, then delivers the reports.
  void Pump();
  // Dispatching after a blocking call, which may have queued signals.
  void PumpLater();
  bool ServerOffersBodyMarkup();
  static unsigned int FilterSignal(DBusConnection* connection, DBusMessage* message, void* data);

  DBusConnection* connection_ = nullptr;
  runloop::WatchId watch_{};
  bool watching_ = false;
  int capabilities_ = -1;   // -1 not asked yet, else 1 with body markup, 0 without
  std::string serverName_;  // unique bus name of the server that answered Notify
  std::vector<Report> reports_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// `text` with the five markup characters as entities.
std::string EscapeNotificationMarkup(const std::string& text);

}  // namespace appkit
