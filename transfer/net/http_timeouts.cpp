/*
 * Holds the process-wide HTTP time-outs, handed out by value, which a test can replace for a
 * while.
 */
#include "transfer/net/http_timeouts.h"

#include "platform/testing/test_overridable.h"

namespace {

TestOverridable<HttpTimeouts> g_httpTimeouts;

}  // namespace

HttpTimeouts GetHttpTimeouts() {
  return g_httpTimeouts.Get();
}

ScopedRestore SetHttpTimeoutsForTesting(const HttpTimeouts& timeouts) {
  return g_httpTimeouts.OverrideForTesting(timeouts);
}
