/*
 * Opens the libdbus function table on the first call and returns that same result on later ones.
 */
#include "platform/appkit/dbus_library.h"

#include "platform/system/library_table.h"

namespace appkit {
namespace {

constexpr char kDBusFile[] = "libdbus-1.so.3";

}  // namespace

const DBusLibrary* DBus() {
  static const DBusLibrary* const library =
      TARVEL_OPEN_LIBRARY_TABLE(DBusLibrary, kDBusFile, TARVEL_DBUS_FUNCTIONS);
  return library;
}

}  // namespace appkit
