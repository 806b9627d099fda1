// The HTTP client's texts from peers: a status line, and a redirect's Location joined to several
// requested URLs. The joined URL must stay within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/long_string.h"
#include "transfer/net/http_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a NUL below
  const int status = ParseHttpStatus(text.c_str());
  if (status < 0 || status > 999)
    abort();
  for (const char* base : {"https://host:8443/a/b/c", "host/a", "http://host", "h"}) {
    LLongString joined;
    if (ResolveLocation(&joined, base, text.c_str()) && joined.length > 8194)
      abort();
    char parent[260];
    (void)ParentUrl(parent, text.c_str());
  }
  return 0;
}
