/*
 * Holds one process-wide set of time-outs, handed out by value and replaceable by tests through a
 * ScopedRestore.
 */
#include "transfer/server/server_timeouts.h"

#include "platform/testing/test_overridable.h"

namespace {

TestOverridable<ServerTimeouts> g_serverTimeouts;

}  // namespace

ServerTimeouts GetServerTimeouts() {
  return g_serverTimeouts.Get();
}

ScopedRestore SetServerTimeoutsForTesting(const ServerTimeouts& timeouts) {
  return g_serverTimeouts.OverrideForTesting(timeouts);
}
