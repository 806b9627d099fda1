// The sign-in web view's reader of a browser's request and the web-address parser, over arbitrary
// bytes. The input is both a request head and an address. An address that parses has a lower-case
// scheme and host, a port that fits and a path that begins with "/"; a request's target, joined to
// the listener's own origin, never names another place than the listener.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/appkit/web_address.h"
#include "platform/appkit/web_view.h"

namespace {

constexpr char kOrigin[] = "http://127.0.0.1:8123";

bool HasUpper(const std::string& text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z')
      return true;
  return false;
}

void CheckAddress(const std::string& url, appkit::WebAddress* out) {
  if (!appkit::ParseWebAddress(url, *out))
    return;
  if (out->scheme.empty() || out->host.empty() || HasUpper(out->scheme) || HasUpper(out->host) ||
      out->port < 0 || out->port > 65535 || out->path.empty() || out->path[0] != '/')
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  appkit::WebAddress address;
  CheckAddress(input, &address);

  std::string target;
  const appkit::RequestHead head = appkit::ReadRequestHead(input, &target);
  if (head != appkit::RequestHead::kTarget) {
    if (!target.empty())
      abort();
    return 0;
  }
  if (target.empty() || target[0] != '/' || target.find_first_of(" \r\n") != std::string::npos)
    abort();
  if (appkit::ParseWebAddress(kOrigin + target, address) &&
      (address.host != "127.0.0.1" || address.port != 8123 || address.scheme != "http"))
    abort();
  return 0;
}
