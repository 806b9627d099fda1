/*
 * Holds the one set of time-outs that the HTTP requests ask for, which a test can replace for a
 * while.
 */
#include "transfer/oauth/oauth_timeouts.h"

#include "platform/testing/test_overridable.h"

namespace {

TestOverridable<OAuthTimeouts> g_oauthTimeouts;

}  // namespace

OAuthTimeouts GetOAuthTimeouts() {
  return g_oauthTimeouts.Get();
}

ScopedRestore SetOAuthTimeoutsForTesting(const OAuthTimeouts& timeouts) {
  return g_oauthTimeouts.OverrideForTesting(timeouts);
}
