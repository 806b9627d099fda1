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
      TARVEL_OPEN_LIBRARY_TABLE(OpenSslLibrary, kSslFile, TARVEL_OPENSSL_FUNCTIONS);
  return library;
}

}  // namespace tls
