/*
 * Starts a private message bus and runs a fake notification server on it, so a test can check what
 * a program posts to the desktop. The bus comes first, since the server connects to its address
 * while being constructed. From then on a thread dispatches incoming calls to one handler, which
 * records them under a mutex and replies. The test's thread reads copies of those records and
 * sends the user's signals over the same connection.
 */
#pragma once

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarvel::test {

// For tests: a session bus of their own, a dbus-daemon started with an argument vector and ended
// when this object goes. `Address()` is empty when the daemon could not be started;
// `DaemonMissing()` tells when that is because dbus-daemon is not installed.
class DBusSessionForTesting {
 public:
  DBusSessionForTesting() {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of other children; the daemon gets its copy only
    // through the dup2 to descriptor 3 below, the number named in --print-address.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    const char* argv[] = {"dbus-daemon", "--session",         "--nofork",
                          "--nopidfile", "--print-address=3", nullptr};
    const int spawned =
        posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
    // posix_spawnp returns the error number itself and leaves the pid unspecified on failure, so
    // pid_ is put back to -1 to keep the read loop and the destructor from using it.
    if (spawned != 0) {
      pid_ = -1;
      missing_ = spawned == ENOENT;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must be closed before reading: otherwise a daemon that exits
    // without printing would never give end of file, and the read below would block for good.
    close(pipeFds[1]);
    char c;
    // Blocks until the daemon has printed its whole address line, so the bus can be reached when
    // the constructor returns. The newline is not kept.
    while (pid_ > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
      address_ += c;
    close(pipeFds[0]);
  }
  ~DBusSessionForTesting() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the daemon, so that no zombie stays behind and the bus is really gone when the
      // destructor returns.
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }
  bool DaemonMissing() const { return missing_; }

 private:
  pid_t pid_ = -1;
  bool missing_ = false;
  std::string address_;
};

// For tests: a small desktop notification server on a bus, in a thread of its own. It owns
// org.freedesktop.Notifications, offers body markup, records every Notify (summary, body,
// actions) and CloseNotification, answers Notify with ids from 1, and on request emits the user's
// ActionInvoked and NotificationClosed signals. `Ready()` is false when it could not take the
// name.
class NotificationPeerForTesting {
 public:
  struct Notify {
    std::string appName, summary, body;
    // The strings of the call's action array, flat and in the order sent.
    std::vector<std::string> actions;
    // The "image-data" hint: width, height and the first pixel's RGBA; 0 without one.
    int imageWidth = 0, imageHeight = 0;
    uint32_t firstPixel = 0;
  };

  explicit NotificationPeerForTesting(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    // The steps stop at the first failure, leaving Ready() false and no thread started. Without
    // queueing, a name that already has an owner counts as failure instead of a wait for it.
    if (connection_ && dbus_bus_register(connection_, &error) &&
        dbus_bus_request_name(connection_, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      dbus_connection_add_filter(connection_, &NotificationPeerForTesting::Handle, this, nullptr);
      ready_ = true;
      // Started last, when the name is held and the filter is in place. Calls that arrive earlier
      // stay queued, because nothing is dispatched before this loop runs.
      thread_ = std::thread([this] {
        // The 20 ms timeout bounds how long an idle loop takes to notice stop_; the loop also ends
        // when the connection is lost.
        while (!stop_ && dbus_connection_read_write_dispatch(connection_, 20)) {
        }
      });
    }
    dbus_error_free(&error);
  }
  ~NotificationPeerForTesting() {
    // The thread has to be joined before the connection is closed, because it dispatches on it
    // until then. A private connection must be closed explicitly before its last reference is
    // dropped.
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (connection_) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }
  bool Ready() const { return ready_; }

  std::vector<Notify> Notified() {
    // Returns a copy, so the test can look through it while the thread goes on recording.
    std::lock_guard<std::mutex> lock(mutex_);
    return notified_;
  }
  std::vector<uint32_t> Closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }
  // The user clicked (action "default") or pressed another action.
  void EmitActionInvoked(uint32_t id, const char* action) {
    DBusMessage* signal = dbus_message_new_signal(kPath, kName, "ActionInvoked");
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &action,
                             DBUS_TYPE_INVALID);
    Send(signal);
  }
  // 1 expired, 2 dismissed by the user, 3 closed by CloseNotification.
  void EmitClosed(uint32_t id, uint32_t reason) {
    DBusMessage* signal = dbus_message_new_signal(kPath, kName, "NotificationClosed");
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason,
                             DBUS_TYPE_INVALID);
    Send(signal);
  }

 private:
  static constexpr char kName[] = "org.freedesktop.Notifications";
  static constexpr char kPath[] = "/org/freedesktop/Notifications";

  // Takes over the caller's reference to the message. The flush writes it out at once, so a signal
  // from the test's thread doesn't wait for the dispatch loop.
  void Send(DBusMessage* message) {
    dbus_connection_send(connection_, message, nullptr);
    dbus_connection_flush(connection_);
    dbus_message_unref(message);
  }

  // Finds "image-data" (iiibiiay) in the hints dictionary.
  static void ReadImageHint(DBusMessageIter* hints, Notify& notify) {
    DBusMessageIter entry, variant, image, bytes;
    for (dbus_message_iter_recurse(hints, &entry);
         dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
      DBusMessageIter pair;
      const char* key = nullptr;
      // Each entry is a key followed by a variant. For the image, two more recursions are needed:
      // one into the variant and one into the struct it holds.
      dbus_message_iter_recurse(&entry, &pair);
      dbus_message_iter_get_basic(&pair, &key);
      if (std::strcmp(key, "image-data") != 0)
        continue;
      dbus_message_iter_next(&pair);
      dbus_message_iter_recurse(&pair, &variant);
      dbus_message_iter_recurse(&variant, &image);
      dbus_int32_t value = 0;
      dbus_message_iter_get_basic(&image, &value);
      notify.imageWidth = value;
      dbus_message_iter_next(&image);
      dbus_message_iter_get_basic(&image, &value);
      notify.imageHeight = value;
      // Height is field 1 and the bytes are field 6, so it takes five steps to pass the four
      // fields between them.
      for (int skip = 0; skip < 5; ++skip)  // stride, alpha, bits, channels -> the bytes
        dbus_message_iter_next(&image);
      dbus_message_iter_recurse(&image, &bytes);
      const unsigned char* data = nullptr;
      int count = 0;
      dbus_message_iter_get_fixed_array(&bytes, &data, &count);
      // Packs the bytes with red highest: FF 80 00 FF gives 0xFF8000FF. With fewer than four bytes
      // firstPixel stays 0.
      if (count >= 4)
        notify.firstPixel = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                            uint32_t(data[2]) << 8 | uint32_t(data[3]);
    }
  }

  // Runs on the peer's thread for each message dispatched, signals included. The GetCapabilities
  // and Notify branches leave their reply to the shared Send at the end; CloseNotification sends
  // its own and returns.
  static DBusHandlerResult Handle(DBusConnection*, DBusMessage* message, void* data) {
    auto* self = static_cast<NotificationPeerForTesting*>(data);
    DBusMessage* reply = nullptr;
    if (dbus_message_is_method_call(message, kName, "GetCapabilities")) {
      reply = dbus_message_new_method_return(message);
      const char* capabilities[] = {"body", "body-markup", "actions"};
      // libdbus takes the address of a pointer to the array; the 3 passed with it must match the
      // number of strings.
      const char** list = capabilities;
      dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 3,
                               DBUS_TYPE_INVALID);
    } else if (dbus_message_is_method_call(message, kName, "Notify")) {
      Notify notify;
      DBusMessageIter iter, array;
      const char* text = nullptr;
      dbus_message_iter_init(message, &iter);
      dbus_message_iter_get_basic(&iter, &text);
      notify.appName = text;
      dbus_message_iter_next(&iter);  // replaces_id
      dbus_message_iter_next(&iter);  // app_icon
      // Now at the summary. The skipped replaces_id means a replacing Notify is recorded as a new
      // entry with a new id.
      dbus_message_iter_next(&iter);
      dbus_message_iter_get_basic(&iter, &text);
      notify.summary = text;
      dbus_message_iter_next(&iter);
      dbus_message_iter_get_basic(&iter, &text);
      notify.body = text;
      dbus_message_iter_next(&iter);
      for (dbus_message_iter_recurse(&iter, &array);
           dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING;
           dbus_message_iter_next(&array)) {
        dbus_message_iter_get_basic(&array, &text);
        notify.actions.push_back(text);
      }
      dbus_message_iter_next(&iter);
      ReadImageHint(&iter, notify);
      dbus_uint32_t id;
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->notified_.push_back(notify);
        // The id is the count after adding, so the first Notify gets 1 and the record for an id is
        // Notified()[id - 1].
        id = static_cast<dbus_uint32_t>(self->notified_.size());
      }
      reply = dbus_message_new_method_return(message);
      dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    } else if (dbus_message_is_method_call(message, kName, "CloseNotification")) {
      dbus_uint32_t id = 0;
      dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->closed_.push_back(id);
      }
      // The reply goes out before the NotificationClosed signal, and both are sent after the lock
      // is released.
      if (!dbus_message_get_no_reply(message))
        self->Send(dbus_message_new_method_return(message));
      self->EmitClosed(id, 3);
      return DBUS_HANDLER_RESULT_HANDLED;
    } else {
      // Leaves other messages, such as the bus's own signals, to libdbus's default handling.
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    self->Send(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* connection_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards notified_ and closed_, which the peer's thread fills and the test's thread reads.
  std::mutex mutex_;
  std::vector<Notify> notified_;
  std::vector<uint32_t> closed_;
};

}  // namespace tarvel::test
