#include "transfer/ftp/ftp_timeouts.h"

#include <mutex>

namespace {

std::mutex g_timeoutsMutex;
FtpTimeouts g_timeouts;

}  // namespace

FtpTimeouts GetFtpTimeouts() {
  std::lock_guard<std::mutex> lock(g_timeoutsMutex);
  return g_timeouts;
}

ScopedRestore SetFtpTimeoutsForTesting(const FtpTimeouts& timeouts) {
  {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = timeouts;
  }
  return ScopedRestore([] {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = FtpTimeouts();
  });
}
