#include "transfer/server/server_timeouts.h"

#include <mutex>

namespace {

std::mutex g_serverTimeoutsMutex;
ServerTimeouts g_serverTimeouts;

}  // namespace

ServerTimeouts GetServerTimeouts() {
  std::lock_guard<std::mutex> lock(g_serverTimeoutsMutex);
  return g_serverTimeouts;
}

ScopedRestore SetServerTimeoutsForTesting(const ServerTimeouts& timeouts) {
  {
    std::lock_guard<std::mutex> lock(g_serverTimeoutsMutex);
    g_serverTimeouts = timeouts;
  }
  return ScopedRestore([] {
    std::lock_guard<std::mutex> lock(g_serverTimeoutsMutex);
    g_serverTimeouts = ServerTimeouts();
  });
}
