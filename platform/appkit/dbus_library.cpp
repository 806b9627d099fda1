#include "platform/appkit/dbus_library.h"

#include "platform/system/library_table.h"

namespace appkit {
namespace {

constexpr char kDBusFile[] = "libdbus-1.so.3";

}  // namespace

const DBusLibrary* DBus() {
  static const DBusLibrary* const library =
      sys::OpenLibraryTable<DBusLibrary>(kDBusFile, [](void* handle, DBusLibrary& table) {
        bool ok = true;
#define TARVEL_FIND_DBUS_FUNCTION(name) \
  ok = sys::FindLibraryFunction(handle, #name, table.name) && ok;
        TARVEL_DBUS_FUNCTIONS(TARVEL_FIND_DBUS_FUNCTION)
#undef TARVEL_FIND_DBUS_FUNCTION
        return ok;
      });
  return library;
}

}  // namespace appkit
