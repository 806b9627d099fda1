#include "platform/tls/openssl_library.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

namespace tls {
namespace {

// The soname of the libssl the headers describe.
static_assert(OPENSSL_VERSION_MAJOR == 3);
constexpr char kSslFile[] = "libssl.so.3";

// Looks `name` up into `slot`; false when the library lacks it.
template <typename Function>
bool FindSslFunction(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  return slot != nullptr;
}

#define TARVEL_FIND_SSL_FUNCTION(name) ok = FindSslFunction(handle, #name, table.name) && ok;

const OpenSslLibrary* Open() {
  void* handle = dlopen(kSslFile, RTLD_LAZY | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  static OpenSslLibrary table;
  bool ok = true;
  TARVEL_OPENSSL_FUNCTIONS(TARVEL_FIND_SSL_FUNCTION)
  if (!ok) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

#undef TARVEL_FIND_SSL_FUNCTION

}  // namespace

const OpenSslLibrary* OpenSsl() {
  static const OpenSslLibrary* const library = Open();
  return library;
}

}  // namespace tls
