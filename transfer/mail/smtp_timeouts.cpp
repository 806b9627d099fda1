#include "transfer/mail/smtp_timeouts.h"

#include <mutex>

namespace {

std::mutex g_timeoutsMutex;
SmtpTimeouts g_timeouts;

}  // namespace

SmtpTimeouts GetSmtpTimeouts() {
  std::lock_guard<std::mutex> lock(g_timeoutsMutex);
  return g_timeouts;
}

ScopedRestore SetSmtpTimeoutsForTesting(const SmtpTimeouts& timeouts) {
  {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = timeouts;
  }
  return ScopedRestore([] {
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = SmtpTimeouts();
  });
}
