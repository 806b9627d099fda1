#include "platform/appkit/dbus_library.h"

#include <dlfcn.h>

namespace appkit {
namespace {

constexpr char kDBusFile[] = "libdbus-1.so.3";

// Looks `name` up into `slot`; false when the library lacks it.
template <typename Function>
bool FindDBusFunction(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  return slot != nullptr;
}

#define TARVEL_FIND_DBUS_FUNCTION(name) ok = FindDBusFunction(handle, #name, table.name) && ok;

const DBusLibrary* OpenDBus() {
  void* handle = dlopen(kDBusFile, RTLD_LAZY | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  static DBusLibrary table;
  bool ok = true;
  TARVEL_DBUS_FUNCTIONS(TARVEL_FIND_DBUS_FUNCTION)
  if (!ok) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

#undef TARVEL_FIND_DBUS_FUNCTION

}  // namespace

const DBusLibrary* DBus() {
  static const DBusLibrary* const library = OpenDBus();
  return library;
}

}  // namespace appkit
