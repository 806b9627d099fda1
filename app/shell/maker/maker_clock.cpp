/*
 * Returns an atomic override, or the system clock while that is 0.
 */
#include "app/shell/maker/maker_clock.h"

#include <atomic>

#include "platform/testing/scoped_restore.h"

namespace {

std::atomic<time_t> g_fixedNow{0};  // 0: the real clock

}  // namespace

time_t MakerNow() {
  const time_t fixed = g_fixedNow.load(std::memory_order_acquire);
  return fixed ? fixed : time(nullptr);
}

ScopedRestore SetMakerNowForTesting(time_t now) {
  // Nested calls unwind to the time set before, not straight to the real clock.
  const time_t old = g_fixedNow.exchange(now, std::memory_order_acq_rel);
  return ScopedRestore([old] { g_fixedNow.store(old, std::memory_order_release); });
}
