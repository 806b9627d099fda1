#include "platform/tls/openssl_library.h"

#include <openssl/opensslv.h>

#include "platform/system/library_table.h"

namespace tls {
namespace {

// The soname of the libssl the headers describe.
static_assert(OPENSSL_VERSION_MAJOR == 3);
constexpr char kSslFile[] = "libssl.so.3";

}  // namespace

const OpenSslLibrary* OpenSsl() {
  static const OpenSslLibrary* const library =
      sys::OpenLibraryTable<OpenSslLibrary>(kSslFile, [](void* handle, OpenSslLibrary& table) {
        bool ok = true;
#define TARVEL_FIND_SSL_FUNCTION(name) \
  ok = sys::FindLibraryFunction(handle, #name, table.name) && ok;
        TARVEL_OPENSSL_FUNCTIONS(TARVEL_FIND_SSL_FUNCTION)
#undef TARVEL_FIND_SSL_FUNCTION
        return ok;
      });
  return library;
}

}  // namespace tls
