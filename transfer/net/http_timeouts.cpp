#include "transfer/net/http_timeouts.h"

#include <mutex>

namespace {

std::mutex g_timeoutsMutex;
HttpTimeouts g_timeouts;

}  // namespace

HttpTimeouts GetHttpTimeouts() {
  std::lock_guard<std::mutex> lock(g_timeoutsMutex);
  return g_timeouts;
}

ScopedRestore SetHttpTimeoutsForTesting(const HttpTimeouts& timeouts) {
  {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = timeouts;
  }
  return ScopedRestore([] {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = HttpTimeouts();
  });
}
