#pragma once

// libdbus, opened with dlopen when the program first connects to a bus (to show a notification).
// Linked, it and the libraries it pulls in (systemd's, with its compression and cryptography
// libraries) would be mapped and relocated at every start. The table holds the functions under
// their own names, so a call reads `dbus->dbus_message_unref(message)`.
#include <dbus/dbus.h>

#include "platform/system/library_table.h"

#define TARVEL_DBUS_FUNCTIONS(X)               \
  X(dbus_bus_add_match)                        \
  X(dbus_bus_register)                         \
  X(dbus_connection_add_filter)                \
  X(dbus_connection_close)                     \
  X(dbus_connection_dispatch)                  \
  X(dbus_connection_flush)                     \
  X(dbus_connection_get_dispatch_status)       \
  X(dbus_connection_get_is_connected)          \
  X(dbus_connection_get_unix_fd)               \
  X(dbus_connection_open_private)              \
  X(dbus_connection_read_write)                \
  X(dbus_connection_send)                      \
  X(dbus_connection_send_with_reply_and_block) \
  X(dbus_connection_set_exit_on_disconnect)    \
  X(dbus_connection_unref)                     \
  X(dbus_error_free)                           \
  X(dbus_error_init)                           \
  X(dbus_message_append_args)                  \
  X(dbus_message_get_args)                     \
  X(dbus_message_get_sender)                   \
  X(dbus_message_get_type)                     \
  X(dbus_message_is_signal)                    \
  X(dbus_message_iter_append_basic)            \
  X(dbus_message_iter_append_fixed_array)      \
  X(dbus_message_iter_close_container)         \
  X(dbus_message_iter_get_arg_type)            \
  X(dbus_message_iter_get_basic)               \
  X(dbus_message_iter_init)                    \
  X(dbus_message_iter_init_append)             \
  X(dbus_message_iter_next)                    \
  X(dbus_message_iter_open_container)          \
  X(dbus_message_iter_recurse)                 \
  X(dbus_message_new_method_call)              \
  X(dbus_message_set_no_reply)                 \
  X(dbus_message_unref)

namespace appkit {

struct DBusLibrary {
  TARVEL_DBUS_FUNCTIONS(TARVEL_LIBRARY_FUNCTION_MEMBER)
};

// The table, opened on the first call (any thread; the library is never closed); null when it
// does not open or lacks one of the functions, and then no bus is reached.
const DBusLibrary* DBus();

}  // namespace appkit
