/*
 * Answers the time in whole seconds, from a replacement clock if one is set, otherwise from the
 * system.
 */
#include "transfer/oauth/oauth_clock.h"

#include <ctime>
#include <utility>

#include "platform/testing/scoped_restore.h"

namespace {

std::function<int64_t()>& TestClock() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

int64_t OAuthNowSeconds() {
  if (TestClock())
    return TestClock()();
  return int64_t(time(nullptr));
}

ScopedRestore SetOAuthClockForTesting(std::function<int64_t()> clock) {
  // The restorer sets null, not an earlier replacement, so replacements do not nest.
  TestClock() = std::move(clock);
  return ScopedRestore([] { TestClock() = nullptr; });
}
