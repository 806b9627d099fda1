/*
 * Implements the waits directly on nanosleep and poll, with no state between calls. A positive
 * poll result counts as ready; 0 and the failure value -1 both come back as kWaitTimedOut.
 */
#include "core/threads/default_wait.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace {
// What "no limit" means for a plain sleep: the largest 32-bit millisecond count (about 49 days).
constexpr uint32_t kLongestSleepMs = 0xFFFFFFFF;
}  // namespace

bool LDefaultWait::IsCancelled() {
  return false;
}

bool LDefaultWait::Sleep(int ms) {
  uint32_t total = ms < 0 ? kLongestSleepMs : static_cast<uint32_t>(ms);
  // 1500 ms becomes 1 s and 500,000,000 ns, keeping the nanosecond part below one second as
  // nanosleep requires.
  timespec remaining = {static_cast<time_t>(total / 1000),
                        static_cast<long>(total % 1000) * 1000000L};
  // An interrupted nanosleep stores the unslept time in `remaining`, so each round sleeps only the
  // rest; any other error ends the loop.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  return false;
}

int LDefaultWait::WaitFd(LPipePair pair, int ms) {
  pollfd entry = {pair.readFd, POLLIN, 0};
  return poll(&entry, 1, ms) > 0 ? kWaitReady : kWaitTimedOut;
}

int LDefaultWait::WaitFds(LPollSet* set, int ms) {
  if (!set || set->count == 0)
    return kWaitTimedOut;
  uint64_t count = set->count < LPollSet::kCapacity ? set->count : LPollSet::kCapacity;
  return poll(set->entries, count, ms) > 0 ? kWaitReady : kWaitTimedOut;
}
