/*
 * Shows notifications through the desktop's notification service over its own D-Bus connection and
 * tells a listener about clicks and dismissals. Connect opens and registers the connection; the
 * constructor then subscribes to the service's signals and has the main run loop watch the socket.
 * Show sends a call and waits for the id, while Close sends one without waiting. Signals go from
 * Pump through FilterSignal into reports_, and the listener hears of them only after dispatching
 * is done. The server name learned from Show's reply decides which signals count.
 */
#include "platform/appkit/dbus_notification_server.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/appkit/dbus_library.h"
#include "platform/appkit/main_thread.h"

namespace appkit {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kSignalRule[] =
    "type='signal',sender='org.freedesktop.Notifications',"
    "interface='org.freedesktop.Notifications',path='/org/freedesktop/Notifications'";
// In the notification protocol this key stands for a click on the notification itself rather than
// on one of its buttons.
constexpr char kDefaultAction[] = "default";
// NotificationClosed reasons.
constexpr uint32_t kClosedDismissedByUser = 2;
// The server decides how long a notification stays; our owner removes it on its own timer.
constexpr int32_t kServerDefaultExpiry = -1;
// How long a method call may take; a notification server started on demand needs a moment.
constexpr int kCallTimeoutMs = 5000;

// The library, for code that runs only once a connection exists (Connect opened it).
const DBusLibrary& Bus() {
  return *DBus();
}

// Appends the "image-data" hint: width, height, row stride, has-alpha, bits per sample, channels
// and the RGBA bytes (straight alpha).
void AppendImageHint(DBusMessageIter* hints, const gfx::Image& image) {
  const int32_t width = image.Width(), height = image.Height();
  // Rows are packed without padding, so the stride is exactly four bytes a pixel: 64 for a width
  // of 16.
  const int32_t stride = width * 4, bits = 8, channels = 4;
  const dbus_bool_t alpha = TRUE;
  std::vector<unsigned char> bytes;
  bytes.reserve(size_t(stride) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const gfx::Rgba8 pixel = image.PixelAt(x, y);
      bytes.insert(bytes.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
    }
  DBusMessageIter entry, variant, structure, array;
  const char* key = "image-data";
  // The containers nest as dictionary entry, variant, structure, byte array. Each is opened inside
  // the one before and must be closed in reverse, and a parent takes no more values while its
  // child is open.
  Bus().dbus_message_iter_open_container(hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  Bus().dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  Bus().dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(iiibiiay)", &variant);
  Bus().dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &structure);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_INT32, &width);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_INT32, &height);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_INT32, &stride);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_BOOLEAN, &alpha);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_INT32, &bits);
  Bus().dbus_message_iter_append_basic(&structure, DBUS_TYPE_INT32, &channels);
  Bus().dbus_message_iter_open_container(&structure, DBUS_TYPE_ARRAY, "y", &array);
  const unsigned char* data = bytes.data();
  // The function wants the address of a pointer to the data, hence the named variable, and the
  // element count, which for bytes is the size.
  Bus().dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, int(bytes.size()));
  Bus().dbus_message_iter_close_container(&structure, &array);
  Bus().dbus_message_iter_close_container(&variant, &structure);
  Bus().dbus_message_iter_close_container(&entry, &variant);
  Bus().dbus_message_iter_close_container(hints, &entry);
}

// Calls a method of the server and waits for its reply; null when the call failed.
DBusMessage* CallAndWait(DBusConnection* connection, DBusMessage* call) {
  DBusError error;
  Bus().dbus_error_init(&error);
  DBusMessage* reply =
      Bus().dbus_connection_send_with_reply_and_block(connection, call, kCallTimeoutMs, &error);
  // Takes over the caller's reference to the call and drops it whether or not a reply came. The
  // reply belongs to the caller, who must unref it.
  Bus().dbus_message_unref(call);
  Bus().dbus_error_free(&error);
  return reply;
}

}  // namespace

// Reads the input once and writes to a separate string, so the ampersands of inserted entities are
// not escaped again. The bytes of multi-byte UTF-8 characters never equal these ASCII characters
// and pass through unchanged.
std::string EscapeNotificationMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::unique_ptr<DBusNotificationServer> DBusNotificationServer::ConnectSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty variable counts as no session bus, just like an unset one.
  if (!address || !*address)
    return nullptr;
  return Connect(address);
}

std::unique_ptr<DBusNotificationServer> DBusNotificationServer::Connect(
    const std::string& address) {
  APPKIT_CHECK_MAIN_THREAD();
  // Has to come first: Bus dereferences the table without a check, here and in the rest of the
  // class.
  if (!DBus())
    return nullptr;
  DBusError error;
  Bus().dbus_error_init(&error);
  DBusConnection* connection = Bus().dbus_connection_open_private(address.c_str(), &error);
  // A connection opened by address is not yet known to the bus; registering gives it the unique
  // name it needs to exchange messages. If that fails, the private connection must be closed
  // before its last reference is dropped.
  if (connection && !Bus().dbus_bus_register(connection, &error)) {
    Bus().dbus_connection_close(connection);
    Bus().dbus_connection_unref(connection);
    connection = nullptr;
  }
  Bus().dbus_error_free(&error);
  if (!connection)
    return nullptr;
  return std::unique_ptr<DBusNotificationServer>(new DBusNotificationServer(connection));
}

DBusNotificationServer::DBusNotificationServer(DBusConnection* connection)
    : connection_(connection) {
  // With this setting on, libdbus ends the process when the bus goes away; losing notifications
  // must not end the program.
  Bus().dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  // Without an error argument the call does not wait for the bus to answer; the flush at the end
  // of the constructor sends it out.
  Bus().dbus_bus_add_match(connection_, kSignalRule, nullptr);
  Bus().dbus_connection_add_filter(
      connection_,
      [](DBusConnection* c, DBusMessage* m, void* data) {
        return static_cast<DBusHandlerResult>(FilterSignal(c, m, data));
      },
      this, nullptr);
  int fd = -1;
  if (Bus().dbus_connection_get_unix_fd(connection_, &fd)) {
    // The callback holds a plain this, so the watch must be gone before the object is; the
    // destructor sees to that.
    watch_ = runloop::Main().AddFdWatch(fd, POLLIN, [this](int, short) { Pump(); });
    watching_ = true;
  }
  Bus().dbus_connection_flush(connection_);
}

DBusNotificationServer::~DBusNotificationServer() {
  // Removed before the connection closes its socket, so the run loop does not poll a closed
  // descriptor. Pump may have removed it already, after a disconnect.
  if (watching_)
    runloop::Main().RemoveFdWatch(watch_);
  Bus().dbus_connection_close(connection_);
  Bus().dbus_connection_unref(connection_);
}

void DBusNotificationServer::Pump() {
  // A timeout of 0 reads and writes what is possible now and never blocks the main thread.
  Bus().dbus_connection_read_write(connection_, 0);
  // Each dispatch handles one message, so it repeats until the queue is empty.
  while (Bus().dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  // The socket of a lost connection stays readable, and the run loop would call Pump over and
  // over.
  if (!Bus().dbus_connection_get_is_connected(connection_) && watching_) {
    runloop::Main().RemoveFdWatch(watch_);
    watching_ = false;
  }
  // Taken out of the member before any listener runs, so a Pump nested inside a callback works on
  // a list of its own and does not disturb this loop.
  std::vector<Report> reports = std::exchange(reports_, {});
  for (const Report& report : reports) {
    // Asked again for each report, since the callback before may have removed the listener.
    if (!listener())
      break;
    if (report.clicked)
      listener()->ServerNotificationClicked(report.id);
    else
      listener()->ServerNotificationDismissed(report.id);
  }
}

// Waiting for a reply also reads other messages from the socket into libdbus's queue. The
// descriptor may then have nothing left to read, so the watch would not fire and those signals
// would lie there. The work is posted so that no listener is called from within Show.
void DBusNotificationServer::PumpLater() {
  if (Bus().dbus_connection_get_dispatch_status(connection_) != DBUS_DISPATCH_DATA_REMAINS)
    return;
  // The weak pointer tells whether the server still exists when the posted task runs; if not, this
  // is not touched.
  runloop::Main().Post([alive = std::weak_ptr<int>(alive_), this] {
    if (alive.lock())
      Pump();
  });
}

unsigned int DBusNotificationServer::FilterSignal(DBusConnection*,
                                                  DBusMessage* message,
                                                  void* data) {
  auto* self = static_cast<DBusNotificationServer*>(data);
  const char* sender = Bus().dbus_message_get_sender(message);
  // A message carries its sender's unique name, such as ":1.42", not the well-known service name,
  // so it is compared with the name taken from Show's reply.
  if (Bus().dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL || !sender ||
      self->serverName_ != sender)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  dbus_uint32_t id = 0;
  if (Bus().dbus_message_is_signal(message, kInterface, "ActionInvoked")) {
    const char* action = nullptr;
    // The action string belongs to the message and is not freed here. Other action keys are not
    // reported.
    if (Bus().dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING,
                                    &action, DBUS_TYPE_INVALID) &&
        std::strcmp(action, kDefaultAction) == 0)
      self->reports_.push_back({id, true});
  } else if (Bus().dbus_message_is_signal(message, kInterface, "NotificationClosed")) {
    dbus_uint32_t reason = 0;
    // Notifications that expired or were closed by a call also send this signal; only the user's
    // own dismissal is passed on.
    if (Bus().dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32,
                                    &reason, DBUS_TYPE_INVALID) &&
        reason == kClosedDismissedByUser)
      self->reports_.push_back({id, false});
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// The answer is cached in capabilities_: negative for not asked yet, 0 for no, 1 for yes. A failed
// call leaves it unset, so the next Show asks again.
bool DBusNotificationServer::ServerOffersBodyMarkup() {
  if (capabilities_ >= 0)
    return capabilities_ == 1;
  DBusMessage* reply = CallAndWait(
      connection_,
      Bus().dbus_message_new_method_call(kService, kPath, kInterface, "GetCapabilities"));
  if (!reply)
    return false;
  capabilities_ = 0;
  DBusMessageIter iter, array;
  if (Bus().dbus_message_iter_init(reply, &iter) &&
      Bus().dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
    // In an empty array the first type is already not a string, so the loop ends at once and the
    // answer stays 0.
    for (Bus().dbus_message_iter_recurse(&iter, &array);
         Bus().dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING;
         Bus().dbus_message_iter_next(&array)) {
      const char* capability = nullptr;
      Bus().dbus_message_iter_get_basic(&array, &capability);
      if (std::strcmp(capability, "body-markup") == 0)
        capabilities_ = 1;
    }
  }
  Bus().dbus_message_unref(reply);
  return capabilities_ == 1;
}

uint32_t DBusNotificationServer::Show(const UserNotification& notification) {
  APPKIT_CHECK_MAIN_THREAD();
  // A subtitle becomes the first line of the body, as the call has room only for a summary and one
  // text.
  std::string body = notification.subtitle.empty()
                         ? notification.informativeText
                         : notification.subtitle + "\n" + notification.informativeText;
  // Only a server that reads markup turns the entities back into characters; another would show
  // them literally. The title goes out unescaped.
  if (ServerOffersBodyMarkup())
    body = EscapeNotificationMarkup(body);
  DBusMessage* call = Bus().dbus_message_new_method_call(kService, kPath, kInterface, "Notify");
  const char* appName = kNotificationApplicationName;
  // Zero asks for a new notification instead of replacing an earlier one.
  const dbus_uint32_t replacesId = 0;
  const char* icon = "";
  const char* summary = notification.title.c_str();
  const char* text = body.c_str();
  // Actions come as pairs of key and label, so these two strings declare one action with an empty
  // label.
  const char* actions[] = {kDefaultAction, ""};
  const char** actionList = actions;
  const dbus_int32_t expiry = kServerDefaultExpiry;
  DBusMessageIter args, hints;
  // The values must follow the order of Notify's parameters; the iterator below continues after
  // them with the hints and the expiry.
  Bus().dbus_message_append_args(call, DBUS_TYPE_STRING, &appName, DBUS_TYPE_UINT32, &replacesId,
                                 DBUS_TYPE_STRING, &icon, DBUS_TYPE_STRING, &summary,
                                 DBUS_TYPE_STRING, &text, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                 &actionList, 2, DBUS_TYPE_INVALID);
  Bus().dbus_message_iter_init_append(call, &args);
  // The hints dictionary is part of the signature and is written even when there is no image to
  // put in it.
  Bus().dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
  if (notification.contentImage && !notification.contentImage->IsEmpty())
    AppendImageHint(&hints, *notification.contentImage);
  Bus().dbus_message_iter_close_container(&args, &hints);
  Bus().dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expiry);
  DBusMessage* reply = CallAndWait(connection_, call);
  // Done before the reply is checked, because signals may have been queued during a call that
  // failed too.
  PumpLater();
  if (!reply)
    return 0;
  dbus_uint32_t id = 0;
  if (!Bus().dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID))
    id = 0;
  // The reply comes from the server's unique name. Taking it at each successful Show follows a
  // server that was restarted under a new name.
  if (id != 0 && Bus().dbus_message_get_sender(reply))
    serverName_ = Bus().dbus_message_get_sender(reply);
  // Only now, since the sender's name read above belongs to the reply.
  Bus().dbus_message_unref(reply);
  return id;
}

void DBusNotificationServer::Close(uint32_t id) {
  APPKIT_CHECK_MAIN_THREAD();
  DBusMessage* call =
      Bus().dbus_message_new_method_call(kService, kPath, kInterface, "CloseNotification");
  const dbus_uint32_t closed = id;
  Bus().dbus_message_append_args(call, DBUS_TYPE_UINT32, &closed, DBUS_TYPE_INVALID);
  // Marked as needing no reply, so closing does not wait and a failure goes unnoticed. The flush
  // sends the call out now, without waiting for the run loop.
  Bus().dbus_message_set_no_reply(call, TRUE);
  Bus().dbus_connection_send(connection_, call, nullptr);
  Bus().dbus_connection_flush(connection_);
  // Sending took a reference of its own, so this one is dropped here.
  Bus().dbus_message_unref(call);
}

}  // namespace appkit
