#include "transfer/oauth/oauth_timeouts.h"

#include <mutex>

namespace {

std::mutex g_oauthTimeoutsMutex;
OAuthTimeouts g_oauthTimeouts;

}  // namespace

OAuthTimeouts GetOAuthTimeouts() {
  std::lock_guard<std::mutex> lock(g_oauthTimeoutsMutex);
  return g_oauthTimeouts;
}

ScopedRestore SetOAuthTimeoutsForTesting(const OAuthTimeouts& timeouts) {
  {
    std::lock_guard<std::mutex> lock(g_oauthTimeoutsMutex);
    g_oauthTimeouts = timeouts;
  }
  return ScopedRestore([] {
    std::lock_guard<std::mutex> lock(g_oauthTimeoutsMutex);
    g_oauthTimeouts = OAuthTimeouts();
  });
}
